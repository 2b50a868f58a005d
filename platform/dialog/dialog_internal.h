// Shared by the files of the dialog service: running a job beside the
// caller's messages, and the desktop's dialog programs (their arguments and
// a run of one). How a dialog ended (Outcome) is platform/user/dialog_request.h.
// Depends on dialog.h and the standard library; no window-system header.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog/dialog.h"

namespace platform::dialog {

// Runs `job` on a thread of its own while the calling thread keeps handling
// its messages. `job` gets a descriptor that becomes readable when the
// caller gives up (a quit message): it should then end soon. True when the
// job ran to its end; the job has ended either way.
bool RunBesideMessages(const std::function<void(int cancel_fd)>& job);

// ---- Dialog programs (programs.cpp) -------------------------------------------
// The absolute path of an executable `name` in PATH, or "" (empty and
// relative PATH entries are not searched: no program from the working folder).
std::string FindProgram(const std::string& name);

// Filter patterns as a case-sensitive matcher needs them: each in lower and
// upper case ("*.BMP" gives "*.bmp" and "*.BMP").
std::vector<std::string> BothCases(const std::vector<std::string>& patterns);

// Arguments after the program's own path (argv[1...]).
std::vector<std::string> ZenityFileArgs(const FileRequest& request);
std::vector<std::string> KdialogFileArgs(const FileRequest& request, const std::string& folder);
// A printer's row in one column: "Lab (stopped: paper jam)".
std::string RowLabel(const PrinterRow& row);
// The print list: a "Printer" column and a "State" column (kdialog, which
// has one column, shows the state after the name in parentheses).
std::vector<std::string> ZenityListArgs(const std::string& title, const std::string& prompt,
                                        const std::vector<PrinterRow>& rows, int preselected);
std::vector<std::string> KdialogListArgs(const std::string& title, const std::string& prompt,
                                         const std::vector<PrinterRow>& rows, int preselected);
// A yes-or-no question: status 0 is yes.
std::vector<std::string> ZenityQuestionArgs(const std::string& title, const std::string& text);
std::vector<std::string> KdialogQuestionArgs(const std::string& title, const std::string& text);

struct ProgramRun {
  int status = -1;         // exit status, 128 + signal when killed by one
  int exec_error = 0;      // errno when the program could not be started
  bool abandoned = false;  // the caller gave up; the program was stopped
  std::string out, err;    // what it wrote (bounded)
};
// Starts `path` with `args` (fork and exec: no shell, nothing interpreted),
// stdin from /dev/null, and waits for its end or for `cancel_fd`.
ProgramRun RunProgram(const std::string& path, const std::vector<std::string>& args, int cancel_fd);

// How a run of zenity or kdialog ended, and its answer (stdout's one line).
Outcome ZenityOutcome(const ProgramRun& run, std::string* answer);
Outcome KdialogOutcome(const ProgramRun& run, std::string* answer);

}  // namespace platform::dialog
