#include "output/threaded_sink.h"

#include <system_error>
#include <utility>

namespace callsift {

ThreadedSink::ThreadedSink(OutputSink& inner) : inner_(inner) {}

ThreadedSink::~ThreadedSink() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  job_ready_.notify_one();
  if (writer_.joinable()) writer_.join();
}

bool ThreadedSink::Write(const char* data, size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitUntil(lock, [this] { return Idle(); });
  if (failed_) return false;
  // Nothing is being written, and only this caller could hand over more.
  writing_ = true;
  lock.unlock();
  const bool written = inner_.Write(data, size);
  lock.lock();
  writing_ = false;
  if (!written) {
    failed_ = true;
    error_ = inner_.error();
  }
  return written;
}

int ThreadedSink::error() const {
  const std::lock_guard<std::mutex> lock(mutex_);
  return error_;
}

OutputBlock ThreadedSink::SpareBlock(size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  // With every block out, wait until two are written.
  if (spare_.empty() && InFlight() >= kBlocksOut) {
    WaitUntil(lock, [this] { return InFlight() + kFreeToGoOn <= kBlocksOut; });
  }
  OutputBlock block;
  if (!spare_.empty()) {
    block = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  // A block grown for an outsized line is not kept.
  if (block.size < size || block.asked > 2 * size) {
    block = OutputBlock{};
    block = NewOutputBlock(size);
  }
  return block;
}

bool ThreadedSink::HandOver(OutputBlock block, size_t begin, size_t end) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (failed_ || begin == end) {
    spare_.push_back(std::move(block));
    return !failed_;
  }
  if (!writer_.joinable() && !no_thread_) {
    try {
      writer_ = std::thread(&ThreadedSink::WriteJobs, this);
    } catch (const std::system_error&) {
      no_thread_ = true;
    }
  }
  jobs_.push_back(Job{std::move(block), begin, end});
  if (no_thread_) {
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    WriteJob(job, lock);
    return !failed_;
  }
  lock.unlock();
  job_ready_.notify_one();
  return true;
}

bool ThreadedSink::Drain() {
  std::unique_lock<std::mutex> lock(mutex_);
  WaitUntil(lock, [this] { return Idle(); });
  return !failed_;
}

template <typename Done>
void ThreadedSink::WaitUntil(std::unique_lock<std::mutex>& lock, Done done) {
  while (!done()) {
    if (!writing_ && !jobs_.empty()) {
      // The writer thread has not come to the block waiting first: where it
      // gets no processor of its own, this thread writes the block itself.
      Job job = std::move(jobs_.front());
      jobs_.pop_front();
      WriteJob(job, lock);
      job_ready_.notify_one();
    } else {
      job_done_.wait(lock);
    }
  }
}

void ThreadedSink::WriteJobs() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    // One write at a time: the filler may be writing a block itself.
    job_ready_.wait(lock, [this] { return (!jobs_.empty() && !writing_) || stopping_; });
    if (jobs_.empty() || writing_) {
      if (stopping_) return;
      continue;
    }
    Job job = std::move(jobs_.front());
    jobs_.pop_front();
    WriteJob(job, lock);
    // Wakes a filler waiting for blocks only once it can go on.
    if (Idle() || InFlight() + kFreeToGoOn <= kBlocksOut) job_done_.notify_all();
  }
}

void ThreadedSink::WriteJob(Job& job, std::unique_lock<std::mutex>& lock) {
  if (!failed_) {
    writing_ = true;
    lock.unlock();
    const bool written = inner_.Write(job.block.data() + job.begin, job.end - job.begin);
    lock.lock();
    writing_ = false;
    if (!written) {
      failed_ = true;
      error_ = inner_.error();
    }
  }
  spare_.push_back(std::move(job.block));
}

}  // namespace callsift
