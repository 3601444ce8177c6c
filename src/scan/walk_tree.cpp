// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/walk_tree.h"

#include <utility>

void ResetJob(ReadJob& job) {
  job.Read.reset();
  job.Parent = nullptr;
  job.Index = job.Depth = 0;
  job.Subdirs.clear();
  job.SubdirsLeft = 0;
  job.State = JobState::kUnstarted;
  job.Charged = 0;
  job.Parts = DirParts{};
}

bool Before(const ReadJob* a, const ReadJob* b) {
  if (a == b) return false;
  const ReadJob* x = a;
  const ReadJob* y = b;
  while (x->Depth > y->Depth) x = x->Parent;
  if (x == y) return false;  // b is above a
  while (y->Depth > x->Depth) y = y->Parent;
  if (x == y) return true;  // a is above b
  while (x->Parent != y->Parent) {
    x = x->Parent;
    y = y->Parent;
  }
  return x->Index < y->Index;
}

bool HasStarted(const ReadJob* job) {
  return job->State != JobState::kUnstarted && job->State != JobState::kGivenUp;
}

ReadJob* NextInWalk(ReadJob* job) {
  if (!job->Subdirs.empty()) return job->Subdirs.front().get();
  for (ReadJob* n = job; n->Parent; n = n->Parent) {
    if (n->Index + 1 < n->Parent->Subdirs.size()) return n->Parent->Subdirs[n->Index + 1].get();
  }
  return nullptr;
}

WalkTree::WalkTree(std::unique_ptr<DirRead> start, WalkSpares& spares) : spares_(spares) {
  root_ = NewJob();
  root_->Read = std::move(start);
  unstarted_.insert(root_.get());
}

WalkTree::~WalkTree() {
  Clear();
}

// Siblings follow each other in walk order with nothing between them, so each goes into the
// set just after the one before, at no search.
void WalkTree::Attach(ReadJob* job, std::vector<std::unique_ptr<DirRead>>& reads) {
  job->Subdirs.reserve(job->Subdirs.size() + reads.size());
  JobSet::iterator at = unstarted_.end();
  for (auto& read : reads) {
    std::unique_ptr<ReadJob> sub = NewJob();
    sub->Read = std::move(read);
    sub->Parent = job;
    sub->Index = job->Subdirs.size();
    sub->Depth = job->Depth + 1;
    ReadJob* added = sub.get();
    job->Subdirs.push_back(std::move(sub));
    at = at == unstarted_.end() ? unstarted_.insert(added).first
                                : unstarted_.insert(std::next(at), added);
  }
  job->SubdirsLeft += reads.size();
  reads.clear();
}

// The job is nearly always the first unstarted one, or the second after the consumer's next
// directory, and then found without a search through the set.
void WalkTree::Start(ReadJob* job) {
  if (job->State == JobState::kUnstarted) {
    JobSet::iterator at = unstarted_.begin();
    bool found = false;
    for (int tries = 0; tries < 2 && at != unstarted_.end(); ++tries, ++at) {
      if (*at == job) {
        unstarted_.erase(at);
        found = true;
        break;
      }
    }
    if (!found) unstarted_.erase(job);
  }
  job->State = JobState::kRunning;
}

// Iterative, so a deep chain of directories cannot exhaust the stack.
std::unique_ptr<DirRead> WalkTree::Consume(ReadJob* job,
                                           std::vector<std::unique_ptr<ReadJob>>& freed) {
  job->State = JobState::kConsumed;
  std::unique_ptr<DirRead> read = std::move(job->Read);
  while (job->State == JobState::kConsumed && job->SubdirsLeft == 0) {
    ReadJob* parent = job->Parent;
    std::unique_ptr<ReadJob> retired =
        parent ? std::move(parent->Subdirs[job->Index]) : std::move(root_);
    spares_.KeepJob(retired);
    if (retired) freed.push_back(std::move(retired));
    if (!parent) break;
    --parent->SubdirsLeft;
    job = parent;
  }
  return read;
}

void WalkTree::Clear() {
  std::vector<std::unique_ptr<ReadJob>> pending;
  if (root_) pending.push_back(std::move(root_));
  while (!pending.empty()) {
    std::unique_ptr<ReadJob> job = std::move(pending.back());
    pending.pop_back();
    for (auto& sub : job->Subdirs) {
      if (sub) pending.push_back(std::move(sub));
    }
  }
}

std::unique_ptr<ReadJob> WalkTree::NewJob() {
  std::unique_ptr<ReadJob> job = spares_.TakeJob();
  return job ? std::move(job) : std::make_unique<ReadJob>();
}
