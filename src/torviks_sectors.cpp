// SPDX-License-Identifier: GPL-3.0-or-later
// torviks-sectors: the program's sector helper. It reads the disk inside a floppy container or
// a CD image with libdsk and libcdio, which are under the GPL alone and so are kept out of the
// program itself, and serves its sectors on a socket. The program starts it with the image
// open as descriptor 3, its end of a socket pair as descriptor 4, and the path the drive was
// given as the one argument (for the files a cue sheet names); it ends when the program
// closes the socket.
#include <cdio/logging.h>
#include <signal.h>
#include <sys/prctl.h>

#include <cstdio>
#include <string>

#include "sectors/sector_server.h"

namespace {

constexpr int kImageFd = 3;
constexpr int kSocketFd = 4;

// The libraries' warnings would land on the program's screen.
void Quiet(cdio_log_level_t, const char*) {}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::fputs(
        "usage: torviks-sectors [IMAGE-PATH] (started by torviks, image on 3, socket on 4)\n",
        stderr);
    return 2;
  }
  // The program owns the terminal and its Ctrl-C; the helper goes when the program does.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  cdio_log_set_handler(Quiet);
  sectors::FoundDisk found = sectors::FindDisk(kImageFd, argc == 2 ? argv[1] : "");
  return sectors::ServeDisk(kSocketFd, found);
}
