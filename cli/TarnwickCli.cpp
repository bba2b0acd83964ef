#include "TarnwickCli.h"

#include <map>
#include <ostream>

#include "FWFile.h"
#include "FWVersion.h"
#include "ValidatorListLayout.h"
#include "ValidatorListModel.h"
#include "ValidatorPhoneNumber.h"

namespace {

constexpr const char* kUsage =
    "usage: tarnwick-cli stats LIST\n"
    "       tarnwick-cli jobconfig LIST\n"
    "       tarnwick-cli view VIEW LIST [-o OUT]\n"
    "       tarnwick-cli rows VIEW LIST\n"
    "       tarnwick-cli --help | --version\n"
    "\n"
    "  stats      print the statistics of LIST\n"
    "  jobconfig  print the job configuration text of LIST\n"
    "  view       write the text of a view of LIST, with its result columns,\n"
    "             to OUT (standard output when OUT is absent or -)\n"
    "  rows       print the rows of a view: label, result, country, number\n"
    "\n"
    "VIEW is one of: all, bad, duplicates, validate.\n";

using ViewCommand = void (ValidatorListModel::*)();

const std::map<std::string, ViewCommand>& Views() {
  static const std::map<std::string, ViewCommand> views = {
      {"all", &ValidatorListModel::ShowAll},
      {"bad", &ValidatorListModel::ShowBadNumbers},
      {"duplicates", &ValidatorListModel::ShowDuplicates},
      {"validate", &ValidatorListModel::ShowNeedValidate},
  };
  return views;
}

// A command line taken apart: the command, its operands and the -o value.
struct Invocation {
  std::string command;
  std::vector<std::string> operands;
  bool hasOutput = false;
  std::string output;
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
}

ViewCommand ViewNamed(const std::string& name) {
  const auto view = Views().find(name);
  if (view == Views().end()) throw UsageError("unknown view " + name);
  return view->second;
}

// The reason a list cannot be read, or empty when it can.
std::string UnreadableReason(const std::string& path) {
  FWFile file(path, ModeRead, true);
  std::string probe;
  return file.Read(probe, 1, FWStream::kAll) ? std::string() : file.GetLastError().GetMessage();
}

void Write(std::ostream& out, const std::string& text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void PrintRows(const ValidatorListModel& model, std::ostream& out) {
  std::string line;
  for (int32_t row = 0; row < model.GetNumberRows(); ++row) {
    line = model.GetRowLabelValue(row);
    for (int32_t column = 0; column < ValidatorListModel::kColumnCount; ++column) {
      line += '\t';
      line += model.GetValue(row, column);
    }
    line += '\n';
    Write(out, line);
  }
}

int Run(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  const std::string& command = invocation.command;
  if (command == "stats" || command == "jobconfig") {
    ExpectOperands(invocation, 1);
  } else if (command == "view" || command == "rows") {
    ExpectOperands(invocation, 2);
    ViewNamed(invocation.operands[0]);
  } else {
    throw UsageError(command.empty() ? "no command given" : "unknown command " + command);
  }

  const std::string& list = invocation.operands.back();
  if (const std::string reason = UnreadableReason(list); !reason.empty()) {
    err << "tarnwick-cli: " << reason << '\n';
    return kCliFileError;
  }

  if (command == "jobconfig") {
    ValidatorListLayout layout;
    ValidatorListLayout::Records records;
    layout.Analyze(list);
    layout.ReadNumbers(list, records);
    Write(out, layout.JobConfiguration());
    return kCliSuccess;
  }

  ValidatorListModel model;
  model.Load(list);
  if (command == "stats") {
    Write(out, model.GetStatisticsText());
    return kCliSuccess;
  }
  (model.*ViewNamed(invocation.operands[0]))();
  if (command == "rows") {
    PrintRows(model, out);
    return kCliSuccess;
  }
  if (!invocation.hasOutput || invocation.output == "-") {
    Write(out, model.GetViewText());
    return kCliSuccess;
  }
  FWNotification error;
  if (!FWFile::ReplaceContent(error, invocation.output, model.GetViewText())) {
    err << "tarnwick-cli: " << error.GetMessage() << '\n';
    return kCliFileError;
  }
  return kCliSuccess;
}

}  // namespace

int RunTarnwickCli(const std::vector<std::string>& arguments, std::ostream& out,
                   std::ostream& err) {
  if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
    out << kUsage;
    return kCliSuccess;
  }
  if (arguments.size() == 1 && arguments[0] == "--version") {
    const FWVersion& version = FWVersion::Instance();
    out << version.Lookup("ProductName").second << ' ' << version.Lookup("FileVersion").second
        << '\n';
    return kCliSuccess;
  }
  try {
    return Run(Parse(arguments), out, err);
  } catch (const UsageError& usage) {
    err << "tarnwick-cli: " << usage.message << "\n\n" << kUsage;
    return kCliUsageError;
  }
}
