// SPDX-License-Identifier: GPL-3.0-or-later
// One open host descriptor and its owner. Every descriptor the program holds lives in one of
// these, so none is closed twice or left open on an early return: the destructor closes it, a
// move hands it on, and nothing copies it.
#pragma once

namespace dos {

class UniqueFd {
 public:
  UniqueFd() = default;
  // Takes over `fd`; a negative value is none.
  explicit UniqueFd(int fd) : fd_(fd < 0 ? -1 : fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { (void)Close(); }

  // The descriptor, -1 for none; it stays owned here.
  int get() const { return fd_; }
  bool IsOpen() const { return fd_ >= 0; }
  // Hands the descriptor to the caller, who closes it; none is held afterwards.
  [[nodiscard]] int release();
  // Closes the descriptor now and holds `fd` instead (-1: none).
  void reset(int fd = -1);
  // Closes the descriptor now: 0, or the errno of a failed close (a write that the file system
  // reports only at the close; an interrupted close has closed and is 0). None is held afterwards
  // either way; 0 when none was held. Neither this nor the destructor changes errno.
  [[nodiscard]] int Close();

 private:
  int fd_ = -1;
};

}  // namespace dos
