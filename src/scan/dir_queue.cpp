// SPDX-License-Identifier: GPL-3.0-or-later
#include "scan/dir_queue.h"

namespace {

bool AtOrBelow(const std::string& candidate, const std::string& path) {
  if (candidate.compare(0, path.size(), path) != 0) return false;
  return candidate.size() == path.size() || candidate[path.size()] == '\\';
}

const DirNode& FirstWaiting(const DirGroup& group) {
  return group.Nodes[group.Next];
}

}  // namespace

void AppendDirNode(DirQueue& queue, const std::string& parent, const std::string& path,
                   const std::string& hostName) {
  if (queue.Groups.empty() || queue.Groups.back().Parent != parent) {
    queue.Groups.emplace_back();
    queue.Groups.back().Parent = parent;
  }
  queue.Groups.back().Nodes.push_back(DirNode{path, hostName});
}

void HoldParentDir(DirQueue& queue, const std::string& parent, dos::DirHandle dir,
                   const std::string& medium) {
  if (queue.Groups.empty() || queue.Groups.back().Parent != parent) return;
  DirGroup& top = queue.Groups.back();
  top.ParentMedium = medium;
  if (dir.IsOpen() && !top.ParentDir.IsOpen() && queue.Held.TryHold()) {
    top.ParentDir = std::move(dir);
  }
}

DirGroup& TopGroup(DirQueue& queue) {
  return queue.Groups.back();
}

const DirNode* SelectNextDir(const DirQueue& queue, const std::string& path) {
  // Every group below the top holds children of directories above the cursor, which are never
  // at or below it; a group that has been listed to its end is gone.
  if (queue.Groups.empty()) return nullptr;
  const DirNode& first = FirstWaiting(queue.Groups.back());
  return AtOrBelow(first.Path, path) ? &first : nullptr;
}

void RemoveDirNode(DirQueue& queue, const std::string& path) {
  // While a directory is listed its children are pushed as a new group above its own, so its
  // node is the first of the top group or of the one below.
  for (size_t g = queue.Groups.size(); g-- > 0;) {
    DirGroup& group = queue.Groups[g];
    if (FirstWaiting(group).Path != path) continue;
    std::string().swap(group.Nodes[group.Next].Path);
    std::string().swap(group.Nodes[group.Next].MediumName);
    if (++group.Next == group.Nodes.size()) {
      if (group.ParentDir.IsOpen()) queue.Held.Release();
      queue.Groups.erase(queue.Groups.begin() + static_cast<std::ptrdiff_t>(g));
    }
    return;
  }
}

bool DirQueueEmpty(const DirQueue& queue) {
  return queue.Groups.empty();
}

std::vector<std::string> QueuedPaths(const DirQueue& queue) {
  std::vector<std::string> paths;
  for (const DirGroup& group : queue.Groups) {
    for (size_t i = group.Next; i < group.Nodes.size(); ++i) paths.push_back(group.Nodes[i].Path);
  }
  return paths;
}
