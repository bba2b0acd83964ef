#include "TarnwickCli.h"

#include <filesystem>
#include <istream>
#include <optional>
#include <ostream>
#include <utility>

#include "FWException.h"
#include "FWFile.h"
#include "ValidatorListLayout.h"
#include "ValidatorListModel.h"
#include "ValidatorOfflineCheck.h"
#include "ValidatorPhoneNumber.h"
#include "ValidatorProductInformation.h"
#include "ValidatorViews.h"

namespace {

constexpr const char* kUsage =
    "usage: tarnwick-cli stats [--offline] LIST\n"
    "       tarnwick-cli jobconfig LIST\n"
    "       tarnwick-cli view [--offline] VIEW LIST [-o OUT]\n"
    "       tarnwick-cli rows [--offline] VIEW LIST\n"
    "       tarnwick-cli --help | --version\n"
    "\n"
    "  stats      print the statistics of LIST\n"
    "  jobconfig  print the job configuration text of LIST\n"
    "  view       write the text of a view of LIST, with its result columns,\n"
    "             to OUT (standard output when OUT is absent or -)\n"
    "  rows       print the rows of a view: label, result, country, number\n"
    "\n"
    "  --offline  check the numbers on this computer after loading: a number\n"
    "             that cannot be a valid phone number becomes INVALID, and the\n"
    "             result columns of the valid ones are filled\n"
    "\n"
    "VIEW is one of: all, bad, duplicates, validate.\n"
    "LIST is a list file, or - for standard input. A list that is not a regular\n"
    "file (standard input, a pipe) is read once, to its end. A .job list must be a\n"
    "regular file: its .jcf and .txt are read from beside it.\n";

// A command line taken apart: the command, its operands and the -o value.
struct Invocation {
  std::string command;
  std::vector<std::string> operands;
  bool hasOutput = false;
  std::string output;
  bool offline = false;
};

class UsageError {
 public:
  explicit UsageError(std::string message) : message(std::move(message)) {}
  std::string message;
};

Invocation Parse(const std::vector<std::string>& arguments) {
  Invocation invocation;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "-o") {
      if (i + 1 == arguments.size()) throw UsageError("-o needs a file name");
      if (invocation.hasOutput) throw UsageError("-o given twice");
      invocation.hasOutput = true;
      invocation.output = arguments[++i];
    } else if (argument == "--offline" && !invocation.command.empty()) {
      if (invocation.offline) throw UsageError("--offline given twice");
      invocation.offline = true;
    } else if (argument.size() > 1 && argument[0] == '-' && !invocation.command.empty()) {
      throw UsageError("unknown option " + argument);
    } else if (invocation.command.empty()) {
      invocation.command = argument;
    } else {
      invocation.operands.push_back(argument);
    }
  }
  return invocation;
}

void ExpectOperands(const Invocation& invocation, size_t count) {
  if (invocation.operands.size() != count) {
    throw UsageError(invocation.command + " takes " + std::to_string(count) +
                     (count == 1 ? " argument" : " arguments"));
  }
  if (invocation.hasOutput && invocation.command != "view") {
    throw UsageError("-o is only for view");
  }
  if (invocation.offline && invocation.command == "jobconfig") {
    throw UsageError("--offline is only for stats, view and rows");
  }
}

ValidatorView ViewNamed(const std::string& word) {
  const ValidatorViewInfo* view = ValidatorViewNamed(word);
  if (view == nullptr) throw UsageError("unknown view " + word);
  return view->view;
}

// A list that cannot be read, an output that cannot be written, or an
// offline check that cannot run: exit 1.
class FileError {
 public:
  explicit FileError(std::string message) : message(std::move(message)) {}
  std::string message;
};

// The list named on the command line. A list that can be read only once
// (standard input as "-", a pipe, a device) is read here to its end and
// processed from these bytes; any other path is left to the model, which
// reads it as the program does and says why it cannot.
struct ListSource {
  std::string path;
  std::optional<std::string> bytes;
};

// Whether the list at path exists and is neither a regular file nor a folder.
bool IsReadOnce(const std::string& path) {
  std::error_code error;
  const std::filesystem::file_type type = std::filesystem::status(path, error).type();
  return !error && type != std::filesystem::file_type::regular &&
         type != std::filesystem::file_type::directory &&
         type != std::filesystem::file_type::not_found;
}

// Reads the stream to its end; false when reading fails.
bool ReadToEnd(std::istream& in, std::string& bytes) {
  char chunk[65536];
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    bytes.append(chunk, static_cast<size_t>(in.gcount()));
  }
  return !in.bad();
}

// Throws FileError naming the path and the reason when a list that can be
// read only once cannot be read.
ListSource OpenList(const std::string& path, std::istream& in) {
  ListSource source{path, std::nullopt};
  if (path == "-") {
    source.bytes.emplace();
    if (!ReadToEnd(in, *source.bytes)) throw FileError("-: standard input cannot be read");
    return source;
  }
  if (!IsReadOnce(path)) return source;
  if (ValidatorListLayout::IsJobPath(path)) {
    throw FileError(path +
                    ": a job list cannot be read from a pipe: its .jcf and .txt are read from "
                    "beside it");
  }
  FWFile file(path, ModeRead, true);
  source.bytes.emplace();
  if (!file.Read(*source.bytes, FWStream::kAll, FWStream::kAll)) {
    throw FileError(file.GetLastError().GetMessage());
  }
  return source;
}

void Load(ValidatorListModel& model, ListSource& source) {
  if (source.bytes.has_value()) {
    model.LoadBytes(source.path, std::move(*source.bytes));
  } else if (FWNotification error; !model.Load(source.path, error)) {
    throw FileError(error.GetMessage());
  }
}

void Write(std::ostream& out, std::string_view text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void PrintRows(const ValidatorListModel& model, std::ostream& out) {
  // A view without text (a job list whose files beside it do not match its
  // records) prints its rows with empty cells and labels.
  const bool shown = model.ViewMatchesFile();
  std::string line;
  for (int32_t row = 0; row < model.GetNumberRows(); ++row) {
    line = shown ? model.GetRowLabelValue(row) : std::string();
    for (int32_t column = 0; column < ValidatorListModel::kColumnCount; ++column) {
      line += '\t';
      if (shown) line += model.GetValue(row, column);
    }
    line += '\n';
    Write(out, line);
  }
}

// A list that changed on disk after it was read in pieces, before its view
// was written.
class ChangedList {};

// Writes the view of a list read in pieces to the output, reading the list
// again. False, having written nothing, when the list changed meanwhile and
// must be loaded whole; to standard output, where part of the view may have
// gone already, that is an error.
bool WriteViewInPieces(const ValidatorListModel& model, ValidatorView view,
                       const Invocation& invocation, std::ostream& out) {
  if (!invocation.hasOutput || invocation.output == "-") {
    if (!model.WriteViewInPieces(view, [&out](std::string_view piece) {
          Write(out, piece);
          return true;
        })) {
      throw FileError(model.GetFilePath() + ": the list changed while it was read");
    }
    return true;
  }
  FWNotification error;
  try {
    if (!FWFile::ReplaceContent(
            error, invocation.output, [&model, view](const FWFile::ContentWriter& write) {
              bool failed = false;
              const bool written = model.WriteViewInPieces(view, [&](std::string_view piece) {
                failed = !write(piece);
                return !failed;
              });
              if (!written && !failed) throw ChangedList();
            })) {
      throw FileError(error.GetMessage());
    }
  } catch (const ChangedList&) {
    return false;
  }
  return true;
}

// Saves the view of the list file at path to the output file as the list is
// read in pieces, once, without reading it for its statistics first. False,
// having written nothing, when the list must be read otherwise or the view
// cannot be saved so: the usual way, reading the list first, then does it
// or tells why not.
bool SaveViewWhileReading(const std::string& path, ValidatorView view,
                          const Invocation& invocation) {
  const ValidatorListModel model;
  FWNotification error;
  try {
    return FWFile::ReplaceContent(
        error, invocation.output, [&path, &model, view](const FWFile::ContentWriter& write) {
          bool failed = false;
          const bool written = model.WriteFileViewInPieces(path, view, [&](std::string_view piece) {
            failed = !write(piece);
            return !failed;
          });
          if (!written && !failed) throw ChangedList();
        });
  } catch (const ChangedList&) {
    return false;
  } catch (const FWESizeExceeded&) {
    return false;
  }
}

int Run(const Invocation& invocation, std::istream& in, std::ostream& out) {
  const std::string& command = invocation.command;
  if (command == "stats" || command == "jobconfig") {
    ExpectOperands(invocation, 1);
  } else if (command == "view" || command == "rows") {
    ExpectOperands(invocation, 2);
    ViewNamed(invocation.operands[0]);
  } else {
    throw UsageError(command.empty() ? "no command given" : "unknown command " + command);
  }
  // Before the list is read: a check that cannot run is known at once.
  if (invocation.offline) {
    const std::string unavailable = ValidatorOfflineCheck::UnavailableReason();
    if (!unavailable.empty()) throw FileError("the offline check is unavailable: " + unavailable);
    // The statistics show no result texts, whose locations alone need the
    // module.
    if (command == "stats") ValidatorOfflineCheck::ReleaseGeocoderModule();
  }

  ListSource list = OpenList(invocation.operands.back(), in);
  ValidatorListModel model;
  // The statistics, the job configuration and a saved view need no records
  // held: the list is read in pieces where it can be, and the statistics
  // are checked offline so too.
  const bool inPieces =
      !list.bytes.has_value() && (command == "stats" || (command != "rows" && !invocation.offline));
  if (inPieces && command == "view" && invocation.hasOutput && invocation.output != "-" &&
      SaveViewWhileReading(list.path, ViewNamed(invocation.operands[0]), invocation)) {
    return kCliSuccess;
  }
  if (!inPieces) {
    Load(model, list);
  } else if (FWNotification error; !model.LoadStatistics(list.path, error, invocation.offline)) {
    throw FileError(error.GetMessage());
  }
  if (command == "jobconfig") {
    Write(out, model.GetJobConfiguration());
    return kCliSuccess;
  }
  if (invocation.offline && !inPieces) model.CheckOffline();
  if (command == "stats") {
    Write(out, model.GetStatisticsText());
    return kCliSuccess;
  }
  const ValidatorView view = ViewNamed(invocation.operands[0]);
  if (model.IsReadInPieces()) {
    if (WriteViewInPieces(model, view, invocation, out)) return kCliSuccess;
    Load(model, list);
  }
  // A loaded list shows all its records already, from the bytes just read:
  // the All view needs no second reading of the list.
  if (view != ValidatorView::All) model.ShowView(view);
  if (command == "rows") {
    PrintRows(model, out);
    return kCliSuccess;
  }
  if (!invocation.hasOutput || invocation.output == "-") {
    model.WriteViewText([&out](std::string_view piece) {
      Write(out, piece);
      return true;
    });
    return kCliSuccess;
  }
  FWNotification error;
  if (!FWFile::ReplaceContent(
          error, invocation.output,
          [&model](const FWFile::ContentWriter& write) { model.WriteViewText(write); })) {
    throw FileError(error.GetMessage());
  }
  return kCliSuccess;
}

}  // namespace

int RunTarnwickCli(const std::vector<std::string>& arguments, std::istream& in, std::ostream& out,
                   std::ostream& err) {
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    out << kUsage;
    return kCliSuccess;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    out << VersionLines();
    return kCliSuccess;
  }
  try {
    return Run(Parse(arguments), in, out);
  } catch (const UsageError& usage) {
    err << "tarnwick-cli: " << usage.message << "\n\n" << kUsage;
    return kCliUsageError;
  } catch (const FileError& failure) {
    err << "tarnwick-cli: " << failure.message << '\n';
    return kCliFileError;
  }
}
