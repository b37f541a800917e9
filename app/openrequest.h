// Drawings and folders handed to the window from outside: named on the
// command line ("sarumo PATH...", Explorer's 「Sarumoで開く」, a file
// manager's "Open with") or dropped on the window. Both go through
// planOpening, which says what such a list of paths asks the window to show;
// MainWindow::openPaths then shows it.
#pragma once

#include <vector>

#include <QString>
#include <QStringList>

class QCommandLineParser;
class QMimeData;

namespace sarumo {

// What a given path is on the file system.
enum class GivenKind {
  kMissing,  // nothing there (or it cannot be looked at)
  kFolder,
  kFile,  // anything else that is there
};

struct GivenPath {
  QString path;  // absolute, resolved (see lookUpPaths), with "/" separators
  GivenKind kind = GivenKind::kMissing;
};

// Why a given path is not shown.
enum class OpenProblemKind {
  kMissing,      // it does not exist (any more)
  kNotDrawing,   // a file whose name is neither *.jww nor *.jws (any case)
  kOtherFolder,  // a folder, or a drawing in a folder, other than the one shown
  kNotListed,    // a drawing the file list did not show (hidden, or the listing was stopped)
};

struct OpenProblem {
  OpenProblemKind kind;
  QString path;  // as given (absolute, "/")
};

struct OpenPlan {
  // The folder to show, ending with "/": the first given folder, or the
  // folder of the first given drawing, whichever comes first. Empty when no
  // given path can be shown; the window then changes nothing.
  QString folder;
  // The bare names of the given drawings in `folder`, each once, in the
  // order given; they are selected in the file list.
  QStringList fileNames;
  // The file-type filter to list with: the current one when it shows every
  // drawing of fileNames, else 1 ("*.jw?").
  int fileType = 0;
  // Every path not shown, in the order given.
  std::vector<OpenProblem> problems;
};

// What `paths` ask the window to show, with `fileType` the file-type
// filter's current index. Looks at nothing but its arguments.
OpenPlan planOpening(const std::vector<GivenPath>& paths, int fileType);

// Each path made absolute (against the current folder) and resolved as the
// system resolves it when it is opened: "a/link/../b.jww" is the b.jww
// beside the folder the link leads to, not a/b.jww. Given "/" separators,
// with its kind as the file system has it now; a path whose way cannot be
// resolved (a looping link) is missing.
std::vector<GivenPath> lookUpPaths(const QStringList& paths);

// The window's message for the problems of a plan: one line per path (up to
// a limit, then how many more), grouped by kind, with the system's
// separators; empty when there are none.
QString openProblemsText(const std::vector<OpenProblem>& problems);
// One sentence for the status bar: about the first problem.
QString openProblemStatus(const std::vector<OpenProblem>& problems);

// The local files and folders of a drop; empty when it holds none, or any
// URL that is not a local file.
QStringList droppedPaths(const QMimeData* data);

// The command line "sarumo [OPTION]... [PATH]...": --help and --version,
// and the paths as positional arguments ("--" ends the options). Qt's own
// options (-style, -platform ...) are taken out by QApplication before.
void describeCommandLine(QCommandLineParser& parser);

}  // namespace sarumo
