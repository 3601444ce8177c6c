// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/drive_kind.h"

#include <unistd.h>

#include "base/dos_errors.h"
#include "base/short_names.h"

namespace dos {

// The source is left with -1, so its destructor closes nothing and the descriptor keeps one owner.
DirHandle::DirHandle(DirHandle&& other) noexcept : fd_(other.fd_), node_(other.node_) {
  other.fd_ = -1;
  other.node_ = 0;
}

DirHandle& DirHandle::operator=(DirHandle&& other) noexcept {
  // Without this test, a self-move would close the descriptor and lose it.
  if (this != &other) {
    Close();
    fd_ = other.fd_;
    node_ = other.node_;
    other.fd_ = -1;
    other.node_ = 0;
  }
  return *this;
}

DirHandle::~DirHandle() {
  Close();
}

void DirHandle::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  node_ = 0;
}

// Lists the whole directory first, then asks `admit` once, with the full count. A failed listing
// counts as admitted without asking; a refused one is emptied but still returns kOk.
int DriveKind::ListNames(const DirHandle& dir, DirTable& table,
                         const std::function<bool(size_t count, size_t stable)>& admit,
                         bool& admitted) {
  int code = ListDir(dir, table);
  admitted = code != kOk || admit(table.Items.size(), 0);
  if (!admitted) table.Items.clear();
  return code;
}

size_t DriveKind::ExamineItems(const DirHandle&, DirTable&, size_t, size_t) {
  return 0;
}

}  // namespace dos
