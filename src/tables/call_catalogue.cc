// The kernel exports of the console, by ordinal: ordinal k is row k - 1.
// Eighteen Nt calls carry argument lists of their own; every other call shows
// all of its argument bytes as one raw dump labelled "UnknownArgs".

#include "tables/call_catalogue.h"

#include <array>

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

}  // namespace

#define CALL_WITH(ordinal, name) \
  { ordinal, #name, k##name##Args }
#define CALL(ordinal, name) \
  { ordinal, #name, kDefaultArgs }

constexpr CallEntry kCallCatalogue[kCallCount] = {
    CALL(1, AvGetSavedDataAddress),
    CALL(2, AvSendTVEncoderOption),
    CALL(3, AvSetDisplayMode),
    CALL(4, AvSetSavedDataAddress),
    CALL(5, DbgBreakPoint),
    CALL(6, DbgBreakPointWithStatus),
    CALL(7, DbgLoadImageSymbols),
    CALL(8, DbgPrint),
    CALL(9, HalReadSMCTrayState),
    CALL(10, DbgPrompt),
    CALL(11, DbgUnLoadImageSymbols),
    CALL(12, ExAcquireReadWriteLockExclusive),
    CALL(13, ExAcquireReadWriteLockShared),
    CALL(14, ExAllocatePool),
    CALL(15, ExAllocatePoolWithTag),
    CALL(16, ExEventObjectType),
    CALL(17, ExFreePool),
    CALL(18, ExInitializeReadWriteLock),
    CALL(19, ExInterlockedAddLargeInteger),
    CALL(20, ExInterlockedAddLargeStatistic),
    CALL(21, ExInterlockedCompareExchange64),
    CALL(22, ExMutantObjectType),
    CALL(23, ExQueryPoolBlockSize),
    CALL(24, ExQueryNonVolatileSetting),
    CALL(25, ExReadWriteRefurbInfo),
    CALL(26, ExRaiseException),
    CALL(27, ExRaiseStatus),
    CALL(28, ExReleaseReadWriteLock),
    CALL(29, ExSaveNonVolatileSetting),
    CALL(30, ExSemaphoreObjectType),
    CALL(31, ExTimerObjectType),
    CALL(32, ExfInterlockedInsertHeadList),
    CALL(33, ExfInterlockedInsertTailList),
    CALL(34, ExfInterlockedRemoveHeadList),
    CALL(35, FscGetCacheSize),
    CALL(36, FscInvalidateIdleBlocks),
    CALL(37, FscSetCacheSize),
    CALL(38, HalClearSoftwareInterrupt),
    CALL(39, HalDisableSystemInterrupt),
    CALL(40, HalDiskCachePartitionCount),
    CALL(41, HalDiskModelNumber),
    CALL(42, HalDiskSerialNumber),
    CALL(43, HalEnableSystemInterrupt),
    CALL(44, HalGetInterruptVector),
    CALL(45, HalReadSMBusValue),
    CALL(46, HalReadWritePCISpace),
    CALL(47, HalRegisterShutdownNotification),
    CALL(48, HalRequestSoftwareInterrupt),
    CALL(49, HalReturnToFirmware),
    CALL(50, HalWriteSMBusValue),
    CALL(51, InterlockedCompareExchange),
    CALL(52, InterlockedDecrement),
    CALL(53, InterlockedIncrement),
    CALL(54, InterlockedExchange),
    CALL(55, InterlockedExchangeAdd),
    CALL(56, InterlockedFlushSList),
    CALL(57, InterlockedPopEntrySList),
    CALL(58, InterlockedPushEntrySList),
    CALL(59, IoAllocateIrp),
    CALL(60, IoBuildAsynchronousFsdRequest),
    CALL(61, IoBuildDeviceIoControlRequest),
    CALL(62, IoBuildSynchronousFsdRequest),
    CALL(63, IoCheckShareAccess),
    CALL(64, IoCompletionObjectType),
    CALL(65, IoCreateDevice),
    CALL(66, IoCreateFile),
    CALL(67, IoCreateSymbolicLink),
    CALL(68, IoDeleteDevice),
    CALL(69, IoDeleteSymbolicLink),
    CALL(70, IoDeviceObjectType),
    CALL(71, IoFileObjectType),
    CALL(72, IoFreeIrp),
    CALL(73, IoInitializeIrp),
    CALL(74, IoInvalidDeviceRequest),
    CALL(75, IoQueryFileInformation),
    CALL(76, IoQueryVolumeInformation),
    CALL(77, IoQueueThreadIrp),
    CALL(78, IoRemoveShareAccess),
    CALL(79, IoSetIoCompletion),
    CALL(80, IoSetShareAccess),
    CALL(81, IoStartNextPacket),
    CALL(82, IoStartNextPacketByKey),
    CALL(83, IoStartPacket),
    CALL(84, IoSynchronousDeviceIoControlRequest),
    CALL(85, IoSynchronousFsdRequest),
    CALL(86, IofCallDriver),
    CALL(87, IofCompleteRequest),
    CALL(88, KdDebuggerEnabled),
    CALL(89, KdDebuggerNotPresent),
    CALL(90, IoDismountVolume),
    CALL(91, IoDismountVolumeByName),
    CALL(92, KeAlertResumeThread),
    CALL(93, KeAlertThread),
    CALL(94, KeBoostPriorityThread),
    CALL(95, KeBugCheck),
    CALL(96, KeBugCheckEx),
    CALL(97, KeCancelTimer),
    CALL(98, KeConnectInterrupt),
    CALL(99, KeDelayExecutionThread),
    CALL(100, KeDisconnectInterrupt),
    CALL(101, KeEnterCriticalRegion),
    CALL(102, MmGlobalData),
    CALL(103, KeGetCurrentIrql),
    CALL(104, KeGetCurrentThread),
    CALL(105, KeInitializeApc),
    CALL(106, KeInitializeDeviceQueue),
    CALL(107, KeInitializeDpc),
    CALL(108, KeInitializeEvent),
    CALL(109, KeInitializeInterrupt),
    CALL(110, KeInitializeMutant),
    CALL(111, KeInitializeQueue),
    CALL(112, KeInitializeSemaphore),
    CALL(113, KeInitializeTimerEx),
    CALL(114, KeInsertByKeyDeviceQueue),
    CALL(115, KeInsertDeviceQueue),
    CALL(116, KeInsertHeadQueue),
    CALL(117, KeInsertQueue),
    CALL(118, KeInsertQueueApc),
    CALL(119, KeInsertQueueDpc),
    CALL(120, KeInterruptTime),
    CALL(121, KeIsExecutingDpc),
    CALL(122, KeLeaveCriticalRegion),
    CALL(123, KePulseEvent),
    CALL(124, KeQueryBasePriorityThread),
    CALL(125, KeQueryInterruptTime),
    CALL(126, KeQueryPerformanceCounter),
    CALL(127, KeQueryPerformanceFrequency),
    CALL(128, KeQuerySystemTime),
    CALL(129, KeRaiseIrqlToDpcLevel),
    CALL(130, KeRaiseIrqlToSynchLevel),
    CALL(131, KeReleaseMutant),
    CALL(132, KeReleaseSemaphore),
    CALL(133, KeRemoveByKeyDeviceQueue),
    CALL(134, KeRemoveDeviceQueue),
    CALL(135, KeRemoveEntryDeviceQueue),
    CALL(136, KeRemoveQueue),
    CALL(137, KeRemoveQueueDpc),
    CALL(138, KeResetEvent),
    CALL(139, KeRestoreFloatingPointState),
    CALL(140, KeResumeThread),
    CALL(141, KeRundownQueue),
    CALL(142, KeSaveFloatingPointState),
    CALL(143, KeSetBasePriorityThread),
    CALL(144, KeSetDisableBoostThread),
    CALL(145, KeSetEvent),
    CALL(146, KeSetEventBoostPriority),
    CALL(147, KeSetPriorityProcess),
    CALL(148, KeSetPriorityThread),
    CALL(149, KeSetTimer),
    CALL(150, KeSetTimerEx),
    CALL(151, KeStallExecutionProcessor),
    CALL(152, KeSuspendThread),
    CALL(153, KeSynchronizeExecution),
    CALL(154, KeSystemTime),
    CALL(155, KeTestAlertThread),
    CALL(156, KeTickCount),
    CALL(157, KeTimeIncrement),
    CALL(158, KeWaitForMultipleObjects),
    CALL(159, KeWaitForSingleObject),
    CALL(160, KfRaiseIrql),
    CALL(161, KfLowerIrql),
    CALL(162, KiBugCheckData),
    CALL(163, KiUnlockDispatcherDatabase),
    CALL(164, LaunchDataPage),
    CALL(165, MmAllocateContiguousMemory),
    CALL(166, MmAllocateContiguousMemoryEx),
    CALL(167, MmAllocateSystemMemory),
    CALL(168, MmClaimGpuInstanceMemory),
    CALL(169, MmCreateKernelStack),
    CALL(170, MmDeleteKernelStack),
    CALL(171, MmFreeContiguousMemory),
    CALL(172, MmFreeSystemMemory),
    CALL(173, MmGetPhysicalAddress),
    CALL(174, MmIsAddressValid),
    CALL(175, MmLockUnlockBufferPages),
    CALL(176, MmLockUnlockPhysicalPage),
    CALL(177, MmMapIoSpace),
    CALL(178, MmPersistContiguousMemory),
    CALL(179, MmQueryAddressProtect),
    CALL(180, MmQueryAllocationSize),
    CALL(181, MmQueryStatistics),
    CALL(182, MmSetAddressProtect),
    CALL(183, MmUnmapIoSpace),
    CALL(184, NtAllocateVirtualMemory),
    CALL(185, NtCancelTimer),
    CALL(186, NtClearEvent),
    CALL(187, NtClose),
    CALL(188, NtCreateDirectoryObject),
    CALL_WITH(189, NtCreateEvent),
    CALL_WITH(190, NtCreateFile),
    CALL_WITH(191, NtCreateIoCompletion),
    CALL_WITH(192, NtCreateMutant),
    CALL_WITH(193, NtCreateSemaphore),
    CALL_WITH(194, NtCreateTimer),
    CALL_WITH(195, NtDeleteFile),
    CALL_WITH(196, NtDeviceIoControlFile),
    CALL(197, NtDuplicateObject),
    CALL(198, NtFlushBuffersFile),
    CALL(199, NtFreeVirtualMemory),
    CALL_WITH(200, NtFsControlFile),
    CALL(201, NtOpenDirectoryObject),
    CALL_WITH(202, NtOpenFile),
    CALL_WITH(203, NtOpenSymbolicLinkObject),
    CALL(204, NtProtectVirtualMemory),
    CALL(205, NtPulseEvent),
    CALL(206, NtQueueApcThread),
    CALL_WITH(207, NtQueryDirectoryFile),
    CALL(208, NtQueryDirectoryObject),
    CALL(209, NtQueryEvent),
    CALL_WITH(210, NtQueryFullAttributesFile),
    CALL_WITH(211, NtQueryInformationFile),
    CALL(212, NtQueryIoCompletion),
    CALL(213, NtQueryMutant),
    CALL(214, NtQuerySemaphore),
    CALL(215, NtQuerySymbolicLinkObject),
    CALL(216, NtQueryTimer),
    CALL(217, NtQueryVirtualMemory),
    CALL_WITH(218, NtQueryVolumeInformationFile),
    CALL_WITH(219, NtReadFile),
    CALL(220, NtReadFileScatter),
    CALL(221, NtReleaseMutant),
    CALL(222, NtReleaseSemaphore),
    CALL(223, NtRemoveIoCompletion),
    CALL(224, NtResumeThread),
    CALL(225, NtSetEvent),
    CALL_WITH(226, NtSetInformationFile),
    CALL(227, NtSetIoCompletion),
    CALL(228, NtSetSystemTime),
    CALL(229, NtSetTimerEx),
    CALL(230, NtSignalAndWaitForSingleObjectEx),
    CALL(231, NtSuspendThread),
    CALL(232, NtUserIoApcDispatcher),
    CALL(233, NtWaitForSingleObject),
    CALL(234, NtWaitForSingleObjectEx),
    CALL(235, NtWaitForMultipleObjectsEx),
    CALL_WITH(236, NtWriteFile),
    CALL(237, NtWriteFileGather),
    CALL(238, NtYieldExecution),
    CALL(239, ObCreateObject),
    CALL(240, ObDirectoryObjectType),
    CALL(241, ObInsertObject),
    CALL(242, ObMakeTemporaryObject),
    CALL(243, ObOpenObjectByName),
    CALL(244, ObOpenObjectByPointer),
    CALL(245, ObpObjectHandleTable),
    CALL(246, ObReferenceObjectByHandle),
    CALL(247, ObReferenceObjectByName),
    CALL(248, ObReferenceObjectByPointer),
    CALL(249, ObSymbolicLinkObjectType),
    CALL(250, ObfDereferenceObject),
    CALL(251, ObfReferenceObject),
    CALL(252, PhyGetLinkState),
    CALL(253, PhyInitialize),
    CALL(254, PsCreateSystemThread),
    CALL(255, PsCreateSystemThreadEx),
    CALL(256, PsQueryStatistics),
    CALL(257, PsSetCreateThreadNotifyRoutine),
    CALL(258, PsTerminateSystemThread),
    CALL(259, PsThreadObjectType),
    CALL(260, RtlAnsiStringToUnicodeString),
    CALL(261, RtlAppendStringToString),
    CALL(262, RtlAppendUnicodeStringToString),
    CALL(263, RtlAppendUnicodeToString),
    CALL(264, RtlAssert),
    CALL(265, RtlCaptureContext),
    CALL(266, RtlCaptureStackBackTrace),
    CALL(267, RtlCharToInteger),
    CALL(268, RtlCompareMemory),
    CALL(269, RtlCompareMemoryUlong),
    CALL(270, RtlCompareString),
    CALL(271, RtlCompareUnicodeString),
    CALL(272, RtlCopyString),
    CALL(273, RtlCopyUnicodeString),
    CALL(274, RtlCreateUnicodeString),
    CALL(275, RtlDowncaseUnicodeChar),
    CALL(276, RtlDowncaseUnicodeString),
    CALL(277, RtlEnterCriticalSection),
    CALL(278, RtlEnterCriticalSectionAndRegion),
    CALL(279, RtlEqualString),
    CALL(280, RtlEqualUnicodeString),
    CALL(281, RtlExtendedIntegerMultiply),
    CALL(282, RtlExtendedLargeIntegerDivide),
    CALL(283, RtlExtendedMagicDivide),
    CALL(284, RtlFillMemory),
    CALL(285, RtlFillMemoryUlong),
    CALL(286, RtlFreeAnsiString),
    CALL(287, RtlFreeUnicodeString),
    CALL(288, RtlGetCallersAddress),
    CALL(289, RtlInitAnsiString),
    CALL(290, RtlInitUnicodeString),
    CALL(291, RtlInitializeCriticalSection),
    CALL(292, RtlIntegerToChar),
    CALL(293, RtlIntegerToUnicodeString),
    CALL(294, RtlLeaveCriticalSection),
    CALL(295, RtlLeaveCriticalSectionAndRegion),
    CALL(296, RtlLowerChar),
    CALL(297, RtlMapGenericMask),
    CALL(298, RtlMoveMemory),
    CALL(299, RtlMultiByteToUnicodeN),
    CALL(300, RtlMultiByteToUnicodeSize),
    CALL(301, RtlNtStatusToDosError),
    CALL(302, RtlRaiseException),
    CALL(303, RtlRaiseStatus),
    CALL(304, RtlTimeFieldsToTime),
    CALL(305, RtlTimeToTimeFields),
    CALL(306, RtlTryEnterCriticalSection),
    CALL(307, RtlUlongByteSwap),
    CALL(308, RtlUnicodeStringToAnsiString),
    CALL(309, RtlUnicodeStringToInteger),
    CALL(310, RtlUnicodeToMultiByteN),
    CALL(311, RtlUnicodeToMultiByteSize),
    CALL(312, RtlUnwind),
    CALL(313, RtlUpcaseUnicodeChar),
    CALL(314, RtlUpcaseUnicodeString),
    CALL(315, RtlUpcaseUnicodeToMultiByteN),
    CALL(316, RtlUpperChar),
    CALL(317, RtlUpperString),
    CALL(318, RtlUshortByteSwap),
    CALL(319, RtlWalkFrameChain),
    CALL(320, RtlZeroMemory),
    CALL(321, XboxEEPROMKey),
    CALL(322, XboxHardwareInfo),
    CALL(323, XboxHDKey),
    CALL(324, XboxKrnlVersion),
    CALL(325, XboxSignatureKey),
    CALL(326, XeImageFileName),
    CALL(327, XeLoadSection),
    CALL(328, XeUnloadSection),
    CALL(329, READ_PORT_BUFFER_UCHAR),
    CALL(330, READ_PORT_BUFFER_USHORT),
    CALL(331, READ_PORT_BUFFER_ULONG),
    CALL(332, WRITE_PORT_BUFFER_UCHAR),
    CALL(333, WRITE_PORT_BUFFER_USHORT),
    CALL(334, WRITE_PORT_BUFFER_ULONG),
    CALL(335, XcSHAInit),
    CALL(336, XcSHAUpdate),
    CALL(337, XcSHAFinal),
    CALL(338, XcRC4Key),
    CALL(339, XcRC4Crypt),
    CALL(340, XcHMAC),
    CALL(341, XcPKEncPublic),
    CALL(342, XcPKDecPrivate),
    CALL(343, XcPKGetKeyLen),
    CALL(344, XcVerifyPKCS1Signature),
    CALL(345, XcModExp),
    CALL(346, XcDESKeyParity),
    CALL(347, XcKeyTable),
    CALL(348, XcBlockCrypt),
    CALL(349, XcBlockCryptCBC),
    CALL(350, XcCryptService),
    CALL(351, XcUpdateCrypto),
    CALL(352, RtlRip),
    CALL(353, XboxLANKey),
    CALL(354, XboxAlternateSignatureKeys),
    CALL(355, XePublicKeyData),
    CALL(356, HalBootSMCVideoMode),
    CALL(357, IdexChannelObject),
    CALL(358, HalIsResetOrShutdownPending),
    CALL(359, IoMarkIrpMustComplete),
    CALL(360, HalInitiateShutdown),
    CALL(361, RtlSnprintf),
    CALL(362, RtlSprintf),
    CALL(363, RtlVsnprintf),
    CALL(364, RtlVsprintf),
    CALL(365, HalEnableSecureTrayEject),
    CALL(366, HalWriteSMCScratchRegister),
    CALL(367, MmDbgAllocateMemory),
    CALL(368, MmDbgFreeMemory),
    CALL(369, MmDbgQueryAvailablePages),
    CALL(370, MmDbgReleaseAddress),
    CALL(371, MmDbgWriteCheck),
};

#undef CALL_WITH
#undef CALL

namespace {

constexpr bool EveryRowSitsAtItsOrdinal() {
  for (uint32_t i = 0; i < kCallCount; ++i) {
    if (kCallCatalogue[i].ordinal != i + 1) return false;
  }
  return true;
}
static_assert(EveryRowSitsAtItsOrdinal(), "a catalogue row is out of place");

constexpr std::array<CallShape, kCallCount + 1> kShapesFromCatalogue = [] {
  std::array<CallShape, kCallCount + 1> shapes{};
  for (const CallEntry& call : kCallCatalogue) {
    CallShape& shape = shapes[call.ordinal];
    for (const ArgDescriptor& descriptor : call.descriptors) {
      if (LeadsToSideBlock(descriptor.type)) shape.reads_side_blocks = true;
    }
    shape.one_raw_dump = call.descriptors.size() == 1 && ArgWidth(call.descriptors[0].type) == 0;
  }
  return shapes;
}();

}  // namespace

constinit const std::array<CallShape, kCallCount + 1> kCallShapes = kShapesFromCatalogue;

namespace {

constexpr std::array<SideBlockPlan, kCallCount + 1> kPlansFromCatalogue = [] {
  std::array<SideBlockPlan, kCallCount + 1> plans{};
  for (const CallEntry& call : kCallCatalogue)
    plans[call.ordinal] = SideBlockPlanOf(call.descriptors);
  return plans;
}();

constexpr bool EveryPlanIsComplete() {
  for (const SideBlockPlan& plan : kPlansFromCatalogue) {
    if (!plan.complete) return false;
  }
  return true;
}
static_assert(EveryPlanIsComplete(), "a call has more side block arguments than a plan holds");

}  // namespace

constinit const std::array<SideBlockPlan, kCallCount + 1> kCallSideBlockPlans = kPlansFromCatalogue;

std::optional<uint32_t> FindCallOrdinal(std::string_view name) {
  for (uint32_t ordinal = 1; ordinal <= kCallCount; ++ordinal) {
    if (kCallCatalogue[ordinal - 1].name == name) return ordinal;
  }
  return std::nullopt;
}

}  // namespace callsift
