// The kernel exports of the console, by ordinal: ordinal k is row k - 1.
// Eighteen Nt calls carry argument lists of their own; every other call shows
// all of its argument bytes as one raw dump labelled "UnknownArgs".

#include "tables/call_catalogue.h"

namespace callsift {
namespace {
constexpr ArgDescriptor kNtCreateEventArgs[] = {
    {"pFileHandle", ArgUlong},
    {"UnknownArgs", ArgUlong},
    {"UnknownArgs", ArgUlong},
    {"UnknownArgs", ArgUlong},
};
constexpr ArgDescriptor kNtCreateFileArgs[] = {
    {"pFileHandle", ArgUlong},
    {"DesiredAccess", ArgAccessMask},
    {"pObjectAttributes", ArgObjectAttributes},
    {"pIoStatusBlock", ArgUlong},
    {"AllocationSize", ArgUlong},
    {"FileAttributes", ArgUlong},
    {"ShareAccess", ArgAccessMask},
    {"CreateDisposition", ArgDisposition},
    {"CreateOptions", ArgCreateOptions},
};
constexpr ArgDescriptor kNtCreateIoCompletionArgs[] = {
    {"FileHandle", ArgUlong},
    {"DesiredAccess", ArgAccessMask},
    {"pObjectAttributes", ArgObjectAttributes},
    {"UnknownArgs", ArgRaw},
};
constexpr ArgDescriptor kNtCreateMutantArgs[] = {
    {"FileHandle", ArgUlong},
    {"DesiredAccess", ArgAccessMask},
    {"pObjectAttributes", ArgObjectAttributes},
};
constexpr ArgDescriptor kNtCreateSemaphoreArgs[] = {
    {"FileHandle", ArgUlong},
    {"DesiredAccess", ArgAccessMask},
    {"pObjectAttributes", ArgObjectAttributes},
    {"UnknownArgs", ArgRaw},
};
constexpr ArgDescriptor kNtCreateTimerArgs[] = {
    {"FileHandle", ArgUlong},
    {"DesiredAccess", ArgAccessMask},
    {"pObjectAttributes", ArgObjectAttributes},
    {"UnknownArgs", ArgRaw},
};
constexpr ArgDescriptor kNtDeleteFileArgs[] = {
    {"pObjectAttributes", ArgObjectAttributes},
};
constexpr ArgDescriptor kNtDeviceIoControlFileArgs[] = {
    {"FileHandle", ArgUlong},     {"Event", ArgUlong},
    {"pApcRoutine", ArgUlong},    {"pApcContext", ArgUlong},
    {"pIoStatusBlock", ArgUlong}, {"pIoControlCode", ArgUlong},
    {"pInputBuffer", ArgUlong},   {"InputBufferLength", ArgUlong},
    {"pOutputBuffer", ArgUlong},  {"OutputBufferLength", ArgUlong},
};
constexpr ArgDescriptor kNtFsControlFileArgs[] = {
    {"FileHandle", ArgUlong},     {"Event", ArgUlong},
    {"pApcRoutine", ArgUlong},    {"pApcContext", ArgUlong},
    {"pIoStatusBlock", ArgUlong}, {"FsControlCode", ArgUlong},
    {"pInputBuffer", ArgUlong},   {"InputBufferLength", ArgUlong},
    {"pOutputBuffer", ArgUlong},  {"OutputBufferLength", ArgUlong},
};
constexpr ArgDescriptor kNtOpenFileArgs[] = {
    {"pFileHandle", ArgUlong},
    {"DesiredAccess", ArgAccessMask},
    {"pObjectAttributes", ArgObjectAttributes},
    {"pIoStatusBlock", ArgUlong},
    {"ShareAccess", ArgAccessMask},
    {"OpenOptions", ArgCreateOptions},
};
constexpr ArgDescriptor kNtOpenSymbolicLinkObjectArgs[] = {
    {"pFileHandle", ArgUlong},
    {"pObjectAttributes", ArgObjectAttributes},
};
constexpr ArgDescriptor kNtQueryDirectoryFileArgs[] = {
    {"FileHandle", ArgUlong},     {"Event", ArgUlong},
    {"pApcRoutine", ArgUlong},    {"pApcContext", ArgUlong},
    {"pIoStatusBlock", ArgUlong}, {"pFileInformation", ArgUlong},
    {"Length", ArgUlong},         {"FileInformationClass", ArgInfoClass},
    {"pFileMask", ArgString},     {"RestartScan", ArgUlong},
};
constexpr ArgDescriptor kNtQueryFullAttributesFileArgs[] = {
    {"pObjectAttributes", ArgObjectAttributes},
    {"pAttributes", ArgUlong},
};
constexpr ArgDescriptor kNtQueryInformationFileArgs[] = {
    {"FileHandle", ArgUlong},
    {"pIoStatusBlock", ArgUlong},
    {"pFileInformation", ArgUlong},
    {"Length", ArgUlong},
    {"FileInformationClass", ArgInfoClass},
};
constexpr ArgDescriptor kNtQueryVolumeInformationFileArgs[] = {
    {"FileHandle", ArgUlong},
    {"pIoStatusBlock", ArgUlong},
    {"pFileSystemInformation", ArgUlong},
    {"Length", ArgUlong},
    {"FileInformationClass", ArgInfoClass},
};
constexpr ArgDescriptor kNtReadFileArgs[] = {
    {"FileHandle", ArgUlong},  {"Event", ArgUlong},          {"pApcRoutine", ArgUlong},
    {"pApcContext", ArgUlong}, {"pIoStatusBlock", ArgUlong}, {"pBuffer", ArgUlong},
    {"Length", ArgUlong},      {"pByteOffset", ArgUlong},
};
constexpr ArgDescriptor kNtSetInformationFileArgs[] = {
    {"FileHandle", ArgUlong}, {"pIoStatusBlock", ArgUlong},           {"FileInformation", ArgUlong},
    {"Length", ArgUlong},     {"FileInformationClass", ArgInfoClass},
};
constexpr ArgDescriptor kNtWriteFileArgs[] = {
    {"FileHandle", ArgUlong},  {"Event", ArgUlong},          {"pApcRoutine", ArgUlong},
    {"pApcContext", ArgUlong}, {"pIoStatusBlock", ArgUlong}, {"pBuffer", ArgUlong},
    {"Length", ArgUlong},      {"pByteOffset", ArgUlong},
};

#define CALL_WITH(name) \
  { #name, k##name##Args }
#define CALL(name) \
  { #name, kDefaultArgs }

constexpr CallEntry kCallCatalogue[kCallCount] = {
    CALL(AvGetSavedDataAddress),                // 1
    CALL(AvSendTVEncoderOption),                // 2
    CALL(AvSetDisplayMode),                     // 3
    CALL(AvSetSavedDataAddress),                // 4
    CALL(DbgBreakPoint),                        // 5
    CALL(DbgBreakPointWithStatus),              // 6
    CALL(DbgLoadImageSymbols),                  // 7
    CALL(DbgPrint),                             // 8
    CALL(HalReadSMCTrayState),                  // 9
    CALL(DbgPrompt),                            // 10
    CALL(DbgUnLoadImageSymbols),                // 11
    CALL(ExAcquireReadWriteLockExclusive),      // 12
    CALL(ExAcquireReadWriteLockShared),         // 13
    CALL(ExAllocatePool),                       // 14
    CALL(ExAllocatePoolWithTag),                // 15
    CALL(ExEventObjectType),                    // 16
    CALL(ExFreePool),                           // 17
    CALL(ExInitializeReadWriteLock),            // 18
    CALL(ExInterlockedAddLargeInteger),         // 19
    CALL(ExInterlockedAddLargeStatistic),       // 20
    CALL(ExInterlockedCompareExchange64),       // 21
    CALL(ExMutantObjectType),                   // 22
    CALL(ExQueryPoolBlockSize),                 // 23
    CALL(ExQueryNonVolatileSetting),            // 24
    CALL(ExReadWriteRefurbInfo),                // 25
    CALL(ExRaiseException),                     // 26
    CALL(ExRaiseStatus),                        // 27
    CALL(ExReleaseReadWriteLock),               // 28
    CALL(ExSaveNonVolatileSetting),             // 29
    CALL(ExSemaphoreObjectType),                // 30
    CALL(ExTimerObjectType),                    // 31
    CALL(ExfInterlockedInsertHeadList),         // 32
    CALL(ExfInterlockedInsertTailList),         // 33
    CALL(ExfInterlockedRemoveHeadList),         // 34
    CALL(FscGetCacheSize),                      // 35
    CALL(FscInvalidateIdleBlocks),              // 36
    CALL(FscSetCacheSize),                      // 37
    CALL(HalClearSoftwareInterrupt),            // 38
    CALL(HalDisableSystemInterrupt),            // 39
    CALL(HalDiskCachePartitionCount),           // 40
    CALL(HalDiskModelNumber),                   // 41
    CALL(HalDiskSerialNumber),                  // 42
    CALL(HalEnableSystemInterrupt),             // 43
    CALL(HalGetInterruptVector),                // 44
    CALL(HalReadSMBusValue),                    // 45
    CALL(HalReadWritePCISpace),                 // 46
    CALL(HalRegisterShutdownNotification),      // 47
    CALL(HalRequestSoftwareInterrupt),          // 48
    CALL(HalReturnToFirmware),                  // 49
    CALL(HalWriteSMBusValue),                   // 50
    CALL(InterlockedCompareExchange),           // 51
    CALL(InterlockedDecrement),                 // 52
    CALL(InterlockedIncrement),                 // 53
    CALL(InterlockedExchange),                  // 54
    CALL(InterlockedExchangeAdd),               // 55
    CALL(InterlockedFlushSList),                // 56
    CALL(InterlockedPopEntrySList),             // 57
    CALL(InterlockedPushEntrySList),            // 58
    CALL(IoAllocateIrp),                        // 59
    CALL(IoBuildAsynchronousFsdRequest),        // 60
    CALL(IoBuildDeviceIoControlRequest),        // 61
    CALL(IoBuildSynchronousFsdRequest),         // 62
    CALL(IoCheckShareAccess),                   // 63
    CALL(IoCompletionObjectType),               // 64
    CALL(IoCreateDevice),                       // 65
    CALL(IoCreateFile),                         // 66
    CALL(IoCreateSymbolicLink),                 // 67
    CALL(IoDeleteDevice),                       // 68
    CALL(IoDeleteSymbolicLink),                 // 69
    CALL(IoDeviceObjectType),                   // 70
    CALL(IoFileObjectType),                     // 71
    CALL(IoFreeIrp),                            // 72
    CALL(IoInitializeIrp),                      // 73
    CALL(IoInvalidDeviceRequest),               // 74
    CALL(IoQueryFileInformation),               // 75
    CALL(IoQueryVolumeInformation),             // 76
    CALL(IoQueueThreadIrp),                     // 77
    CALL(IoRemoveShareAccess),                  // 78
    CALL(IoSetIoCompletion),                    // 79
    CALL(IoSetShareAccess),                     // 80
    CALL(IoStartNextPacket),                    // 81
    CALL(IoStartNextPacketByKey),               // 82
    CALL(IoStartPacket),                        // 83
    CALL(IoSynchronousDeviceIoControlRequest),  // 84
    CALL(IoSynchronousFsdRequest),              // 85
    CALL(IofCallDriver),                        // 86
    CALL(IofCompleteRequest),                   // 87
    CALL(KdDebuggerEnabled),                    // 88
    CALL(KdDebuggerNotPresent),                 // 89
    CALL(IoDismountVolume),                     // 90
    CALL(IoDismountVolumeByName),               // 91
    CALL(KeAlertResumeThread),                  // 92
    CALL(KeAlertThread),                        // 93
    CALL(KeBoostPriorityThread),                // 94
    CALL(KeBugCheck),                           // 95
    CALL(KeBugCheckEx),                         // 96
    CALL(KeCancelTimer),                        // 97
    CALL(KeConnectInterrupt),                   // 98
    CALL(KeDelayExecutionThread),               // 99
    CALL(KeDisconnectInterrupt),                // 100
    CALL(KeEnterCriticalRegion),                // 101
    CALL(MmGlobalData),                         // 102
    CALL(KeGetCurrentIrql),                     // 103
    CALL(KeGetCurrentThread),                   // 104
    CALL(KeInitializeApc),                      // 105
    CALL(KeInitializeDeviceQueue),              // 106
    CALL(KeInitializeDpc),                      // 107
    CALL(KeInitializeEvent),                    // 108
    CALL(KeInitializeInterrupt),                // 109
    CALL(KeInitializeMutant),                   // 110
    CALL(KeInitializeQueue),                    // 111
    CALL(KeInitializeSemaphore),                // 112
    CALL(KeInitializeTimerEx),                  // 113
    CALL(KeInsertByKeyDeviceQueue),             // 114
    CALL(KeInsertDeviceQueue),                  // 115
    CALL(KeInsertHeadQueue),                    // 116
    CALL(KeInsertQueue),                        // 117
    CALL(KeInsertQueueApc),                     // 118
    CALL(KeInsertQueueDpc),                     // 119
    CALL(KeInterruptTime),                      // 120
    CALL(KeIsExecutingDpc),                     // 121
    CALL(KeLeaveCriticalRegion),                // 122
    CALL(KePulseEvent),                         // 123
    CALL(KeQueryBasePriorityThread),            // 124
    CALL(KeQueryInterruptTime),                 // 125
    CALL(KeQueryPerformanceCounter),            // 126
    CALL(KeQueryPerformanceFrequency),          // 127
    CALL(KeQuerySystemTime),                    // 128
    CALL(KeRaiseIrqlToDpcLevel),                // 129
    CALL(KeRaiseIrqlToSynchLevel),              // 130
    CALL(KeReleaseMutant),                      // 131
    CALL(KeReleaseSemaphore),                   // 132
    CALL(KeRemoveByKeyDeviceQueue),             // 133
    CALL(KeRemoveDeviceQueue),                  // 134
    CALL(KeRemoveEntryDeviceQueue),             // 135
    CALL(KeRemoveQueue),                        // 136
    CALL(KeRemoveQueueDpc),                     // 137
    CALL(KeResetEvent),                         // 138
    CALL(KeRestoreFloatingPointState),          // 139
    CALL(KeResumeThread),                       // 140
    CALL(KeRundownQueue),                       // 141
    CALL(KeSaveFloatingPointState),             // 142
    CALL(KeSetBasePriorityThread),              // 143
    CALL(KeSetDisableBoostThread),              // 144
    CALL(KeSetEvent),                           // 145
    CALL(KeSetEventBoostPriority),              // 146
    CALL(KeSetPriorityProcess),                 // 147
    CALL(KeSetPriorityThread),                  // 148
    CALL(KeSetTimer),                           // 149
    CALL(KeSetTimerEx),                         // 150
    CALL(KeStallExecutionProcessor),            // 151
    CALL(KeSuspendThread),                      // 152
    CALL(KeSynchronizeExecution),               // 153
    CALL(KeSystemTime),                         // 154
    CALL(KeTestAlertThread),                    // 155
    CALL(KeTickCount),                          // 156
    CALL(KeTimeIncrement),                      // 157
    CALL(KeWaitForMultipleObjects),             // 158
    CALL(KeWaitForSingleObject),                // 159
    CALL(KfRaiseIrql),                          // 160
    CALL(KfLowerIrql),                          // 161
    CALL(KiBugCheckData),                       // 162
    CALL(KiUnlockDispatcherDatabase),           // 163
    CALL(LaunchDataPage),                       // 164
    CALL(MmAllocateContiguousMemory),           // 165
    CALL(MmAllocateContiguousMemoryEx),         // 166
    CALL(MmAllocateSystemMemory),               // 167
    CALL(MmClaimGpuInstanceMemory),             // 168
    CALL(MmCreateKernelStack),                  // 169
    CALL(MmDeleteKernelStack),                  // 170
    CALL(MmFreeContiguousMemory),               // 171
    CALL(MmFreeSystemMemory),                   // 172
    CALL(MmGetPhysicalAddress),                 // 173
    CALL(MmIsAddressValid),                     // 174
    CALL(MmLockUnlockBufferPages),              // 175
    CALL(MmLockUnlockPhysicalPage),             // 176
    CALL(MmMapIoSpace),                         // 177
    CALL(MmPersistContiguousMemory),            // 178
    CALL(MmQueryAddressProtect),                // 179
    CALL(MmQueryAllocationSize),                // 180
    CALL(MmQueryStatistics),                    // 181
    CALL(MmSetAddressProtect),                  // 182
    CALL(MmUnmapIoSpace),                       // 183
    CALL(NtAllocateVirtualMemory),              // 184
    CALL(NtCancelTimer),                        // 185
    CALL(NtClearEvent),                         // 186
    CALL(NtClose),                              // 187
    CALL(NtCreateDirectoryObject),              // 188
    CALL_WITH(NtCreateEvent),                   // 189
    CALL_WITH(NtCreateFile),                    // 190
    CALL_WITH(NtCreateIoCompletion),            // 191
    CALL_WITH(NtCreateMutant),                  // 192
    CALL_WITH(NtCreateSemaphore),               // 193
    CALL_WITH(NtCreateTimer),                   // 194
    CALL_WITH(NtDeleteFile),                    // 195
    CALL_WITH(NtDeviceIoControlFile),           // 196
    CALL(NtDuplicateObject),                    // 197
    CALL(NtFlushBuffersFile),                   // 198
    CALL(NtFreeVirtualMemory),                  // 199
    CALL_WITH(NtFsControlFile),                 // 200
    CALL(NtOpenDirectoryObject),                // 201
    CALL_WITH(NtOpenFile),                      // 202
    CALL_WITH(NtOpenSymbolicLinkObject),        // 203
    CALL(NtProtectVirtualMemory),               // 204
    CALL(NtPulseEvent),                         // 205
    CALL(NtQueueApcThread),                     // 206
    CALL_WITH(NtQueryDirectoryFile),            // 207
    CALL(NtQueryDirectoryObject),               // 208
    CALL(NtQueryEvent),                         // 209
    CALL_WITH(NtQueryFullAttributesFile),       // 210
    CALL_WITH(NtQueryInformationFile),          // 211
    CALL(NtQueryIoCompletion),                  // 212
    CALL(NtQueryMutant),                        // 213
    CALL(NtQuerySemaphore),                     // 214
    CALL(NtQuerySymbolicLinkObject),            // 215
    CALL(NtQueryTimer),                         // 216
    CALL(NtQueryVirtualMemory),                 // 217
    CALL_WITH(NtQueryVolumeInformationFile),    // 218
    CALL_WITH(NtReadFile),                      // 219
    CALL(NtReadFileScatter),                    // 220
    CALL(NtReleaseMutant),                      // 221
    CALL(NtReleaseSemaphore),                   // 222
    CALL(NtRemoveIoCompletion),                 // 223
    CALL(NtResumeThread),                       // 224
    CALL(NtSetEvent),                           // 225
    CALL_WITH(NtSetInformationFile),            // 226
    CALL(NtSetIoCompletion),                    // 227
    CALL(NtSetSystemTime),                      // 228
    CALL(NtSetTimerEx),                         // 229
    CALL(NtSignalAndWaitForSingleObjectEx),     // 230
    CALL(NtSuspendThread),                      // 231
    CALL(NtUserIoApcDispatcher),                // 232
    CALL(NtWaitForSingleObject),                // 233
    CALL(NtWaitForSingleObjectEx),              // 234
    CALL(NtWaitForMultipleObjectsEx),           // 235
    CALL_WITH(NtWriteFile),                     // 236
    CALL(NtWriteFileGather),                    // 237
    CALL(NtYieldExecution),                     // 238
    CALL(ObCreateObject),                       // 239
    CALL(ObDirectoryObjectType),                // 240
    CALL(ObInsertObject),                       // 241
    CALL(ObMakeTemporaryObject),                // 242
    CALL(ObOpenObjectByName),                   // 243
    CALL(ObOpenObjectByPointer),                // 244
    CALL(ObpObjectHandleTable),                 // 245
    CALL(ObReferenceObjectByHandle),            // 246
    CALL(ObReferenceObjectByName),              // 247
    CALL(ObReferenceObjectByPointer),           // 248
    CALL(ObSymbolicLinkObjectType),             // 249
    CALL(ObfDereferenceObject),                 // 250
    CALL(ObfReferenceObject),                   // 251
    CALL(PhyGetLinkState),                      // 252
    CALL(PhyInitialize),                        // 253
    CALL(PsCreateSystemThread),                 // 254
    CALL(PsCreateSystemThreadEx),               // 255
    CALL(PsQueryStatistics),                    // 256
    CALL(PsSetCreateThreadNotifyRoutine),       // 257
    CALL(PsTerminateSystemThread),              // 258
    CALL(PsThreadObjectType),                   // 259
    CALL(RtlAnsiStringToUnicodeString),         // 260
    CALL(RtlAppendStringToString),              // 261
    CALL(RtlAppendUnicodeStringToString),       // 262
    CALL(RtlAppendUnicodeToString),             // 263
    CALL(RtlAssert),                            // 264
    CALL(RtlCaptureContext),                    // 265
    CALL(RtlCaptureStackBackTrace),             // 266
    CALL(RtlCharToInteger),                     // 267
    CALL(RtlCompareMemory),                     // 268
    CALL(RtlCompareMemoryUlong),                // 269
    CALL(RtlCompareString),                     // 270
    CALL(RtlCompareUnicodeString),              // 271
    CALL(RtlCopyString),                        // 272
    CALL(RtlCopyUnicodeString),                 // 273
    CALL(RtlCreateUnicodeString),               // 274
    CALL(RtlDowncaseUnicodeChar),               // 275
    CALL(RtlDowncaseUnicodeString),             // 276
    CALL(RtlEnterCriticalSection),              // 277
    CALL(RtlEnterCriticalSectionAndRegion),     // 278
    CALL(RtlEqualString),                       // 279
    CALL(RtlEqualUnicodeString),                // 280
    CALL(RtlExtendedIntegerMultiply),           // 281
    CALL(RtlExtendedLargeIntegerDivide),        // 282
    CALL(RtlExtendedMagicDivide),               // 283
    CALL(RtlFillMemory),                        // 284
    CALL(RtlFillMemoryUlong),                   // 285
    CALL(RtlFreeAnsiString),                    // 286
    CALL(RtlFreeUnicodeString),                 // 287
    CALL(RtlGetCallersAddress),                 // 288
    CALL(RtlInitAnsiString),                    // 289
    CALL(RtlInitUnicodeString),                 // 290
    CALL(RtlInitializeCriticalSection),         // 291
    CALL(RtlIntegerToChar),                     // 292
    CALL(RtlIntegerToUnicodeString),            // 293
    CALL(RtlLeaveCriticalSection),              // 294
    CALL(RtlLeaveCriticalSectionAndRegion),     // 295
    CALL(RtlLowerChar),                         // 296
    CALL(RtlMapGenericMask),                    // 297
    CALL(RtlMoveMemory),                        // 298
    CALL(RtlMultiByteToUnicodeN),               // 299
    CALL(RtlMultiByteToUnicodeSize),            // 300
    CALL(RtlNtStatusToDosError),                // 301
    CALL(RtlRaiseException),                    // 302
    CALL(RtlRaiseStatus),                       // 303
    CALL(RtlTimeFieldsToTime),                  // 304
    CALL(RtlTimeToTimeFields),                  // 305
    CALL(RtlTryEnterCriticalSection),           // 306
    CALL(RtlUlongByteSwap),                     // 307
    CALL(RtlUnicodeStringToAnsiString),         // 308
    CALL(RtlUnicodeStringToInteger),            // 309
    CALL(RtlUnicodeToMultiByteN),               // 310
    CALL(RtlUnicodeToMultiByteSize),            // 311
    CALL(RtlUnwind),                            // 312
    CALL(RtlUpcaseUnicodeChar),                 // 313
    CALL(RtlUpcaseUnicodeString),               // 314
    CALL(RtlUpcaseUnicodeToMultiByteN),         // 315
    CALL(RtlUpperChar),                         // 316
    CALL(RtlUpperString),                       // 317
    CALL(RtlUshortByteSwap),                    // 318
    CALL(RtlWalkFrameChain),                    // 319
    CALL(RtlZeroMemory),                        // 320
    CALL(XboxEEPROMKey),                        // 321
    CALL(XboxHardwareInfo),                     // 322
    CALL(XboxHDKey),                            // 323
    CALL(XboxKrnlVersion),                      // 324
    CALL(XboxSignatureKey),                     // 325
    CALL(XeImageFileName),                      // 326
    CALL(XeLoadSection),                        // 327
    CALL(XeUnloadSection),                      // 328
    CALL(READ_PORT_BUFFER_UCHAR),               // 329
    CALL(READ_PORT_BUFFER_USHORT),              // 330
    CALL(READ_PORT_BUFFER_ULONG),               // 331
    CALL(WRITE_PORT_BUFFER_UCHAR),              // 332
    CALL(WRITE_PORT_BUFFER_USHORT),             // 333
    CALL(WRITE_PORT_BUFFER_ULONG),              // 334
    CALL(XcSHAInit),                            // 335
    CALL(XcSHAUpdate),                          // 336
    CALL(XcSHAFinal),                           // 337
    CALL(XcRC4Key),                             // 338
    CALL(XcRC4Crypt),                           // 339
    CALL(XcHMAC),                               // 340
    CALL(XcPKEncPublic),                        // 341
    CALL(XcPKDecPrivate),                       // 342
    CALL(XcPKGetKeyLen),                        // 343
    CALL(XcVerifyPKCS1Signature),               // 344
    CALL(XcModExp),                             // 345
    CALL(XcDESKeyParity),                       // 346
    CALL(XcKeyTable),                           // 347
    CALL(XcBlockCrypt),                         // 348
    CALL(XcBlockCryptCBC),                      // 349
    CALL(XcCryptService),                       // 350
    CALL(XcUpdateCrypto),                       // 351
    CALL(RtlRip),                               // 352
    CALL(XboxLANKey),                           // 353
    CALL(XboxAlternateSignatureKeys),           // 354
    CALL(XePublicKeyData),                      // 355
    CALL(HalBootSMCVideoMode),                  // 356
    CALL(IdexChannelObject),                    // 357
    CALL(HalIsResetOrShutdownPending),          // 358
    CALL(IoMarkIrpMustComplete),                // 359
    CALL(HalInitiateShutdown),                  // 360
    CALL(RtlSnprintf),                          // 361
    CALL(RtlSprintf),                           // 362
    CALL(RtlVsnprintf),                         // 363
    CALL(RtlVsprintf),                          // 364
    CALL(HalEnableSecureTrayEject),             // 365
    CALL(HalWriteSMCScratchRegister),           // 366
    CALL(MmDbgAllocateMemory),                  // 367
    CALL(MmDbgFreeMemory),                      // 368
    CALL(MmDbgQueryAvailablePages),             // 369
    CALL(MmDbgReleaseAddress),                  // 370
    CALL(MmDbgWriteCheck),                      // 371
};

#undef CALL_WITH
#undef CALL

}  // namespace

const CallEntry& LookUpCall(uint32_t ordinal) { return kCallCatalogue[ordinal - 1]; }

std::optional<uint32_t> FindCallOrdinal(std::string_view name) {
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (kCallCatalogue[ordinal - 1].name == name) return ordinal;
  }
  return std::nullopt;
}

}  // namespace callsift
