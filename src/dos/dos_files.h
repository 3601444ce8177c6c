// SPDX-License-Identifier: GPL-3.0-or-later
// DOS text channels: disk files with CR LF lines and the 1Ah end mark, the console device,
// printer and serial ports (host devices, files or "|command" pipes).
#pragma once

#include <sys/types.h>
#include <memory>
#include <string>
#include <string_view>

#include "base/dos_errors.h"
#include "base/unique_fd.h"
#include "printer/pdf_sheet.h"
#include "printer/printer_page.h"
#include "printer/printer_sheet.h"

namespace dos {

struct Dos;
struct Console;
struct PdfJob;

enum class ChannelKind { Closed, DiskFile, Console, Device, Pipe, Pdf };
// Create empties an existing file; CreateNew refuses one (kFileExists); Append needs the file;
// AppendOrCreate makes a missing file and never empties one. Every writing open of a disk file
// holds an exclusive lock on it until the close.
enum class OpenMode { Read, Create, CreateNew, Append, AppendOrCreate };

struct TextChannel {
  ChannelKind Kind = ChannelKind::Closed;
  OpenMode Mode = OpenMode::Read;
  UniqueFd Fd;
  pid_t Child = -1;             // the command behind a "|command" port, leader of its own group
  bool Created = false;         // the open made a new disk file
  Console* Con = nullptr;       // for the console device
  bool PlainFilePort = false;   // a port mapped to a regular file
  bool HoldingPort = false;     // such a port's text is held as a disk file's (HoldPortText)
  std::string WriteBuffer;      // disk files: held until the buffer fills or the file is closed
  std::shared_ptr<PdfJob> Pdf;  // a PDF port: its pages go to Fd when the channel closes
  std::string ReadBuffer;
  size_t ReadPos = 0;
  bool AtEnd = false;

  // A channel owns its descriptor and its command: it is never copied, a move hands both on
  // and leaves the source Closed.
  TextChannel() = default;
  TextChannel(const TextChannel&) = delete;
  TextChannel& operator=(const TextChannel&) = delete;
  TextChannel(TextChannel&& other) noexcept;
  TextChannel& operator=(TextChannel&& other) noexcept;
  // Flushes and closes a channel still open (the way out after a stop); a printer command is
  // not waited for but ended, see EndText.
  ~TextChannel();
};

// A sheet port's document for the session ("pdf:PATH sheet", "pdf|command sheet"): made at the
// port's first open and kept (Dos::Sheets) for as long as the drives are, so every run
// of one program session adds to one document. When it ends, a command is sent the document
// (not waited for on the way out after a break or termination).
struct PortSheet {
  PdfSheet Sheet;

  PortSheet() = default;
  PortSheet(const PortSheet&) = delete;
  PortSheet& operator=(const PortSheet&) = delete;
  ~PortSheet();
};

// Why the port `device` ("LPT2") was refused at its last open, such as a sheet port whose
// labels are smaller than the tag; "" when it was not, or says nothing more.
std::string PortRefusal(const Dos& dos, const std::string& device);

// The device a name stands for ("CON" for "" and "con:", "LPT1" for "C:\\X\\lpt1.txt"), or ""
// when it names a disk file or directory.
std::string DeviceOf(const std::string& name);

// Opens `name`: "" and "CON" are the console; LPT1..3 and COM1..2 (also in any directory or
// with an extension) their mapped host device (appended to when it is a regular file) or
// command; any other name a disk file, resolved on the DOS drives. Create empties an existing
// file; the appending modes write at its end whatever another program writes there, after
// first cutting the file at the first 1Ah among its last 128 bytes. A read-only file, a file
// another program holds open for writing, a directory, or an entry that is no regular file (a
// link, pipe, socket or device on a drive) is kAccessDenied. Devices cannot be read
// (kAccessDenied); a port whose device is missing, refuses, or whose command cannot be started
// is kDeviceWriteFault. A PDF port reads its bytes as `printer` does; a sheet port refuses a
// run whose piece of `item`'s size (a tag's) is larger than its labels (kDeviceWriteFault,
// PortRefusal says why). Returns 0 or a DOS code; on failure the channel stays Closed. An
// open channel is closed first.
DosError OpenText(Dos& dos, Console& con, TextChannel& ch, const std::string& name, OpenMode mode,
                  PrinterLanguage printer = PrinterLanguage::PlainText, SheetItemSize item = {});

// Takes the host descriptor `fd` (standard output, say) as a new disk file written from its
// start: CR LF lines, held until the buffer is large or the channel is closed. An open channel
// is closed first.
void OpenTextStream(TextChannel& ch, UniqueFd fd);

// Reading: one character, 1Ah at the end of the input (a 1Ah in the file ends it too); the
// rest of a line up to (not including) CR or 1Ah, at most `maxLen` characters (the rest stays
// unread); skipping to after the next CR and one LF after it. kFileNotOpenForInput on a
// channel opened for writing, kDiskReadError when the host read fails.
DosError ReadChar(TextChannel& ch, char& c);
DosError ReadToCR(TextChannel& ch, std::string& text, size_t maxLen);
DosError SkipLineEnd(TextChannel& ch);

// Passes held disk text on to the host (FlushText), and on to the disk itself (SyncText);
// 0 or the write error. Device text is never held.
DosError FlushText(TextChannel& ch);
DosError SyncText(TextChannel& ch);

// Writing: device and console text is passed on before the call returns; disk text is held
// until the buffer is large or the file is closed. kFileNotOpenForOutput on a channel opened
// for reading; a failed device write is kDeviceWriteFault, a full disk kDiskWriteError.
DosError WriteText(TextChannel& ch, std::string_view text);
DosError WriteLineEnd(TextChannel& ch);

// While `hold` is set, a port mapped to a regular file holds its text as a disk file does,
// so that a long printing into a file is written in large blocks; other channels are not
// changed. After the hold, FlushText passes the held text on (the next write or the close
// does too). Nothing waits on a file's bytes as a printer or a command does.
void HoldPortText(TextChannel& ch, bool hold);

// Flushes and closes (a PDF port writes its document first); a failed flush or a command that
// failed (non-zero exit) is reported, kDeviceWriteFault for the command, also when a break or
// termination, pending or coming, ends the wait for it or its document (the command is then
// ended as by EndText, without a grace). Always leaves the channel Closed.
DosError CloseText(TextChannel& ch);

// Flushes and closes without waiting (a PDF port still writes the pages printed so far): a
// printer command still running gets SIGTERM with its whole process group and is reaped
// (SIGKILL after a grace of about two seconds); a PDF command that took its whole document is
// first given that grace to finish with it.
void EndText(TextChannel& ch);

// Renames file `from` to `to` on the same drive, replacing a writable regular file `to`. 0, a
// code for a missing `from`, or kAccessDenied (no regular file, read-only, another drive).
DosError RenameFile(Dos& dos, const std::string& from, const std::string& to);

// Deletes the file `name`: 0, kFileNotFound, kPathNotFound, or kAccessDenied for a directory.
DosError DeleteFile(Dos& dos, const std::string& name);

// The settings folder's files (Dos::SettingsDir), named by a plain file name and reached by no
// drive, so no drive mapping moves them. Opening is as for a disk file (only a regular file,
// never through a link); Create first makes the folder and its parents. Replacing renames
// `from` over `to` as RenameFile does. 0 or a DOS code; kPathNotFound without a folder.
DosError OpenSettingsText(Dos& dos, TextChannel& ch, const std::string& name, OpenMode mode);
DosError ReplaceSettingsFile(Dos& dos, const std::string& from, const std::string& to);
DosError DeleteSettingsFile(Dos& dos, const std::string& name);

}  // namespace dos
