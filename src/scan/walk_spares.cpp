// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/walk_spares.h"

#include <utility>

#include "scan/walk_tree.h"

WalkSpares::WalkSpares() {
  dirs_.reserve(kSpareDirsMax);
}

WalkSpares::~WalkSpares() = default;

std::unique_ptr<ReadJob> WalkSpares::TakeJob() {
  if (jobs_.empty()) return nullptr;
  std::unique_ptr<ReadJob> job = std::move(jobs_.back());
  jobs_.pop_back();
  return job;
}

void WalkSpares::KeepJob(std::unique_ptr<ReadJob>& job) {
  if (jobs_.size() >= kSpareJobsMax) return;
  ResetJob(*job);
  jobs_.push_back(std::move(job));
}

std::unique_ptr<DirRead> WalkSpares::TakeDir() {
  std::lock_guard<std::mutex> guard(dirsMutex_);
  if (dirs_.empty()) return nullptr;
  std::unique_ptr<DirRead> dir = std::move(dirs_.back());
  dirs_.pop_back();
  return dir;
}

void WalkSpares::KeepDir(std::unique_ptr<DirRead>& dir) {
  std::lock_guard<std::mutex> guard(dirsMutex_);
  if (dirs_.size() < kSpareDirsMax) dirs_.push_back(std::move(dir));
}
