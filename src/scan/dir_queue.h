// SPDX-License-Identifier: GPL-3.0-or-later
// The directories found and not yet listed, in the order they were found.
//
// The walk is depth-first, so the waiting directories are always the unlisted children of the
// directories on the way from the start path down to the cursor, and the discovery order is
// those children group by group, the shallowest group first. The queue keeps exactly that: a
// stack of sibling groups, each in discovery order. The first waiting directory at or below
// the cursor is then the first of the top group, or none, and every step takes constant time
// instead of a walk along one long list.
//
// Each group holds its parent directory open while the walk's bound allows (held_dirs.h), so
// a child is opened relative to it and no path is resolved again; the children of a group that
// holds none are opened from the drive's root by their medium paths.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "media/medium.h"
#include "scan/held_dirs.h"

// One directory waiting to be listed.
struct DirNode {
  std::string Path;        // the whole path, such as C:\W\B
  std::string MediumName;  // its medium name in its parent ("" for the start path)
};

// The directories found while listing one directory (or the start path alone), in the order
// the directory search returned them; the first Next of them have been listed already.
struct DirGroup {
  std::string Parent;  // the directory they were found in; "" for the start path
  std::vector<DirNode> Nodes;
  size_t Next = 0;
  dos::DirHandle ParentDir;  // the parent held open, or closed past the bound
  std::string ParentMedium;  // the parent's medium path below the drive's root
};

struct DirQueue {
  std::vector<DirGroup> Groups;  // the group found last on top
  HeldDirs Held;                 // a hold for each group whose ParentDir is open
};

// Appends `path`, found while listing `parent`, after every directory waiting so far;
// `hostName` is its medium name there.
void AppendDirNode(DirQueue& queue, const std::string& parent, const std::string& path,
                   const std::string& hostName = "");

// Gives the group of the children of `parent` (when it is the top group) its parent's medium
// path, and its open handle when the bound on held directories allows; else `dir` is closed.
void HoldParentDir(DirQueue& queue, const std::string& parent, dos::DirHandle dir,
                   const std::string& medium);

// The first waiting directory, in discovery order, whose path is `path` or lies below it (the
// next character after `path` is "\"); null when there is none. The pointer stays valid until
// the queue is next changed.
const DirNode* SelectNextDir(const DirQueue& queue, const std::string& path);

// The group of the directory SelectNextDir returned last: the top group.
DirGroup& TopGroup(DirQueue& queue);

// Removes the waiting directory `path` after its section has been written and frees its node.
// It must be the first of its group, as every directory SelectNextDir returned is.
void RemoveDirNode(DirQueue& queue, const std::string& path);

// True when no directory is waiting.
bool DirQueueEmpty(const DirQueue& queue);

// The paths of the waiting directories in discovery order.
std::vector<std::string> QueuedPaths(const DirQueue& queue);
