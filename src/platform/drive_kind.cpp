/*
 * Moving a handle passes on its descriptor and leaves -1 behind, so the source's destructor closes
 * nothing.
 */
#include "platform/drive_kind.h"

#include <unistd.h>

namespace dos {

DirHandle::DirHandle(DirHandle&& other) noexcept : fd_(other.fd_), node_(other.node_) {
  other.fd_ = -1;
  other.node_ = 0;
}

DirHandle& DirHandle::operator=(DirHandle&& other) noexcept {
  // Self-assignment would otherwise close the descriptor and then keep -1.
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
  // Makes a second Close, such as the destructor's, harmless.
  fd_ = -1;
  node_ = 0;
}

}  // namespace dos
