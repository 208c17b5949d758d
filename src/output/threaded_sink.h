// A sink that writes on a thread of its own, so that the next block of the
// report is formatted while the last one is written.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "output/output_sink.h"

namespace callsift {

// Writes the blocks handed over to it into `inner`, in order and each with
// one Write of the bytes handed over, on a thread that starts with the first
// block. At most kBlocksOut blocks are out at once: the one being filled,
// one being written and one waiting. A filler that runs ahead waits until
// two blocks are free, rather than for each one, so that the two threads
// wake each other less often; while it waits for a block that the writer
// thread has not taken up, as when that thread gets no processor, it writes
// the block itself. A failed write ends the writing: the blocks after it are
// dropped unwritten, and every later call reports the failure. The
// destructor writes what was handed over and ends the thread. Where no
// thread can be started, the blocks are written at once.
class ThreadedSink final : public BlockSink {
 public:
  static constexpr size_t kBlocksOut = 3;
  // How many blocks a filler that had to wait waits for.
  static constexpr size_t kFreeToGoOn = 2;

  explicit ThreadedSink(OutputSink& inner);
  ~ThreadedSink() override;
  ThreadedSink(const ThreadedSink&) = delete;
  ThreadedSink& operator=(const ThreadedSink&) = delete;

  // Writes after everything handed over is written, on the caller's thread.
  bool Write(const char* data, size_t size) override;
  // The inner sink's errno for the failed write, 0 when none failed.
  int error() const override;

  OutputBlock SpareBlock(size_t size) override;
  bool HandOver(OutputBlock block, size_t begin, size_t end) override;
  bool Drain() override;

 private:
  struct Job {
    OutputBlock block;
    size_t begin;
    size_t end;
  };

  void WriteJobs();
  // Waits until `done` holds, writing the next block itself while the
  // writer thread has not taken it up.
  template <typename Done>
  void WaitUntil(std::unique_lock<std::mutex>& lock, Done done);
  // Writes through the inner sink and notes a failure; the lock is held
  // while no other write can run, and is let go during the write.
  void WriteJob(Job& job, std::unique_lock<std::mutex>& lock);
  bool Idle() const { return jobs_.empty() && !writing_; }
  size_t InFlight() const { return jobs_.size() + (writing_ ? 1 : 0); }

  OutputSink& inner_;
  mutable std::mutex mutex_;
  std::condition_variable job_ready_;  // for the writer thread
  std::condition_variable job_done_;   // for whoever waits for a block or the end
  std::deque<Job> jobs_;               // handed over, not yet written
  std::vector<OutputBlock> spare_;     // written, for filling again
  bool writing_ = false;
  bool failed_ = false;
  bool stopping_ = false;
  bool no_thread_ = false;  // the thread could not be started
  int error_ = 0;
  std::thread writer_;
};

}  // namespace callsift
