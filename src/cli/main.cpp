// pindaro-cli: the window's comma-delimited export without the window, for
// batches of WOD files, listings of TLM capture files, checks of both against
// the channel limits, and recording a pass from a TNC. Its commands are the rows of one table (cli/command_table.h).

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "cli/archive.h"
#include "cli/check.h"
#include "cli/command_table.h"
#include "cli/listings.h"
#include "cli/plot.h"
#include "cli/record.h"
#include "cli/report.h"
#include "cli/signal_cleanup.h"
#include "cli/tool_files.h"
#include "core/file_kind.h"
#include "core/text.h"
#include "tlm/kiss_from_archive.h"
#include "tlm/rudak_csv.h"
#include "wod/tidy_csv.h"
#include "wod/wod_csv.h"

namespace {

using namespace pindaro;
using cli::Arguments;
using cli::Command;
using cli::Option;
using cli::Report;
namespace fs = std::filesystem;

// The path the program's open dialog would hand back: absolute and clean, so
// line 2 of the export is the same whichever way the file was named here.
std::string DialogPath(const std::string& file) {
  // The overload taking an error_code reports failure through ec and does not throw, so a path
  // that cannot be made absolute (for instance when the current directory cannot be found) is used
  // exactly as it was typed.
  std::error_code ec;
  const fs::path abs = fs::absolute(file, ec);
  // lexically_normal works on the text alone, without touching the disk: it drops "." segments,
  // folds "dir/.." pairs and repeated separators, and leaves symlinks unresolved. With the current
  // directory /home/u, "./data/../orbit1.wod" becomes "/home/u/orbit1.wod".
  return ec ? file : abs.lexically_normal().string();
}

// The tidy form's options, or the usage error they make.
std::variant<TidyOptions, std::string> TidyOptionsOf(const Arguments& arguments) {
  // Every field that no option below sets keeps the default TidyOptions gives it, so --tidy on its
  // own yields the default tidy form.
  TidyOptions options;
  if (arguments.Has("--delimiter")) {
    const std::string d = arguments.Value("--delimiter");
    // Only these three words are accepted, matched exactly: "Comma", "," or ";" all fall through
    // to the usage error, which quotes the given word back.
    if (d == "comma")
      options.delimiter = ',';
    else if (d == "semicolon")
      options.delimiter = ';';
    else if (d == "tab")
      options.delimiter = '\t';
    else
      return "--delimiter takes comma, semicolon or tab, not \"" + d + "\"";
  }
  // A flag with no value: its presence alone turns raw columns on.
  options.raw = arguments.Has("--raw");
  if (arguments.Has("--channels")) {
    std::string bad;
    // ParseChannelIds returns an empty optional on failure and leaves the offending piece of the
    // list in `bad`, so the message can name that one id and not the whole list.
    auto ids = ParseChannelIds(arguments.Value("--channels"), &bad);
    if (!ids) return "--channels: \"" + bad + "\" is not a channel id (hex, as the \"Channel:\" line shows it)";
    // The parsed ids are moved out of the optional rather than copied.
    options.channels = *std::move(ids);
  }
  // ReadTimeRange reads --from and --to. On failure it returns an empty optional and leaves its
  // own message in `error`, which is handed back unchanged as the usage error.
  std::string error;
  const std::optional<cli::TimeRange> range = cli::ReadTimeRange(arguments, error);
  if (!range) return error;
  // Either end may be absent, and each is copied as it is. Only when both are present can the
  // order check below reject the pair.
  options.from = range->from;
  options.to = range->to;
  // As the dialog refuses it: such a range holds no record, and a heading
  // alone would read as a file with nothing in that time.
  if (options.from && options.to && *options.from > *options.to)
    return "--from " + IsoUtcText(*options.from) + " is later than --to " + IsoUtcText(*options.to);
  // The variant holds TidyOptions on success. Every early return above builds a std::string, which
  // selects the usage-error alternative instead.
  return options;
}

// Reads one file into `state`, writes its export and lets its records go
// again: only one file's records are held at a time.
int ExportOne(SharedState& state, const std::string& file, const std::string& path, bool capture,
              const std::optional<TidyOptions>& tidy, const ExportHooks& hooks) {
  // Nothing is written for a file that fails to load, and this function makes no report of its own
  // for it. The state is not unloaded on this path either, since nothing was kept.
  if (!cli::LoadDataFile(state, file, path, capture)) return 1;
  // A capture always takes the RUDAK writer, whether or not tidy options are set. Otherwise the
  // tidy writer runs when tidy options are present, and its output name depends on the chosen
  // delimiter; without them the plain WOD writer runs. An empty optional means the write
  // succeeded.
  const std::optional<UserMessage> failure = capture ? WriteRudakCsv(state, RudakCsvPath(path), hooks)
                                             : tidy
                                                 ? WriteTidyCsv(state, *tidy, TidyCsvPath(path, tidy->delimiter), hooks)
                                                 : WriteWodCsv(state, WodCsvPath(path), hooks);
  // This is a warning only: the export succeeded and the status stays 0. Example: a file of 500
  // records with --from later than every record writes a file with only its heading, leaves
  // TidyKeptRecordCount at 0, and gets this note. A file that held no records at all gets no note.
  if (!failure && tidy && state.loaded.gRecordCount() > 0 && TidyKeptRecordCount(state, *tidy) == 0)
    Report(file, std::string(kTidyNoRecordText));
  // Unloading comes before the failure report, so the next file always starts with no records
  // held, whether this one succeeded or not.
  state.loaded.Unload();
  if (!failure) return 0;
  Report(file, failure->text);
  return 1;
}

// Option checks come first, then each operand is exported in turn. A failing file sets the status
// to 1 but does not stop the files after it.
int RunExport(const Arguments& arguments) {
  std::optional<TidyOptions> tidy;
  if (arguments.Has("--tidy")) {
    auto options = TidyOptionsOf(arguments);
    // A bad tidy option is a usage error for the whole run, so no file is exported. The status is
    // whatever UsageError returns (2, as the help end says).
    if (const std::string* usage = std::get_if<std::string>(&options)) return arguments.UsageError(*usage);
    tidy = std::get<TidyOptions>(std::move(options));
  } else {
    // Without --tidy, these options would be ignored, so they are refused instead. Only the first
    // one found in this order is named; given --raw and --from, the message is about --raw.
    for (const char* option : {"--delimiter", "--raw", "--channels", "--from", "--to"})
      if (arguments.Has(option)) return arguments.UsageError(std::string(option) + " needs --tidy");
  }
  // One SharedState serves every file. ExportOne empties its records after each file, while
  // state.calibration is filled again for each file just below.
  SharedState state;
  // The coefficient files are looked up from --coefficients and --rudak-coefficients, or from
  // their default places.
  cli::ToolFiles calibrations(arguments);

  // Stopped part way, an export leaves no temporary file behind.
  cli::InstallSignalCleanup();
  // No per-record hook is used. Each temporary file the writers make is handed to RemoveOnSignal,
  // so the cleanup installed above can delete it.
  const ExportHooks hooks{.onRecord = {}, .onTempFile = cli::RemoveOnSignal};

  int status = 0;
  for (const std::string& file : arguments.operands()) {
    // The normalized path decides both the file kind and the output names. The operand exactly as
    // typed is what reports name.
    const std::string path = DialogPath(file);
    // A capture is known by its content, as the program tells them apart;
    // anything else is read as a WOD file, whose reader says what is wrong.
    const bool capture = SniffDataFilePath(path).kind == DataFileKind::Capture;
    // This is refused per file, not as a usage error, so "export --tidy a.wod b.kiss" still
    // exports a.wod, reports b.kiss and ends with status 1.
    if (capture && tidy) {
      Report(file, "a TLM capture has no tidy form; export it without --tidy");
      status = 1;
      continue;
    }
    // The calibration matching the file's kind is loaded into the shared state before the file is
    // read, so each file is converted with its own calibration even when WOD files and captures
    // are mixed.
    const bool calibrated = capture ? calibrations.Rudak(state.calibration) : calibrations.Wod(state.calibration);
    // Without a calibration the file is skipped. Nothing is reported at this point, but the status
    // becomes 1.
    if (!calibrated) {
      status = 1;
      continue;
    }
    // Any nonzero result counts as failure; the remaining files are still exported.
    if (ExportOne(state, file, path, capture, tidy, hooks) != 0) status = 1;
  }
  return status;
}

// Operands are passed exactly as typed. Unlike export, they are not normalized, so each count line
// names the file the way it was given.
int RunFrames(const Arguments& arguments) { return cli::ListCaptures(cli::Listing::Frames, arguments.operands()); }

int RunDump(const Arguments& arguments) {
  // --received only chooses the listing kind. Both kinds print stored frames alone, while Frames
  // prints every frame.
  return cli::ListCaptures(arguments.Has("--received") ? cli::Listing::DumpReceived : cli::Listing::Dump,
                           arguments.operands());
}

int RunRecord(const Arguments& arguments) {
  const std::vector<std::string>& operands = arguments.operands();
  // The operand count is checked here, since the record row declares Checked operands. One
  // operand, or three, is a usage error, and nothing is opened.
  if (operands.size() != 2) return arguments.UsageError("record needs a SOURCE and a FILE");
  // The first operand is the source and the second the capture file. The two flags reach Record as
  // plain booleans.
  return cli::Record(operands[0], operands[1], arguments.Has("--once"), arguments.Has("--timestamps"));
}

// check validates its own options and files and chooses its own status (0, 1 or 3, per its help).
int RunCheck(const Arguments& arguments) { return cli::Check(arguments); }

// plot checks its own single operand, because its row declares Checked operands.
int RunPlot(const Arguments& arguments) { return cli::Plot(arguments); }

// archive reads its subcommand word and the operands that follow it itself.
int RunArchive(const Arguments& arguments) { return cli::Archive(arguments); }

int RunKiss(const Arguments& arguments) {
  // Cleanup is installed before any .kiss file is begun, so a signal during the first write still
  // removes the temporary file.
  cli::InstallSignalCleanup();
  // These are the same hooks as export: each temporary file is registered for removal on a signal.
  const ExportHooks hooks{.onRecord = {}, .onTempFile = cli::RemoveOnSignal};
  int status = 0;
  for (const std::string& file : arguments.operands()) {
    // Every archive is converted to the path KissFilePath gives for it. A line that holds no frame
    // is reported through the callback, with the archive as typed and that line's number, and
    // writing goes on without it.
    const KissFileResult r = WriteKissFile(
        file, KissFilePath(file), [&file](std::int64_t line) { cli::ReportBadArchiveLine(file, line); }, hooks);
    // The error carries its own path, so a fault can name either the archive being read or the
    // .kiss file being written. Either way, later operands are still converted.
    if (r.error) {
      Report(r.error->path, r.error->reason);
      status = 1;
    }
  }
  return status;
}

// Each row pairs a command word with its usage and help text, the options it accepts, its operand
// rule and the function that runs it. Files rows take any number of files, while Checked rows
// leave the operand count to their run function, as RunRecord does.
const Command kCommands[] = {
    {.name = "export",
     .usage = "export FILE... [--coefficients PATH] [--rudak-coefficients PATH]\n"
              "       pindaro-cli export --tidy [--delimiter comma|semicolon|tab] [--raw]\n"
              "              [--channels ID,...] [--from TIME] [--to TIME] FILE.wod...",
     .help = "export: writes each WOD file FILE as FILE.csv, byte for byte the comma-delimited\n"
             "file that \"Write Comma Delimited File\" writes after opening FILE in Pindaro.\n"
             "A TLM capture file (known by its content) gives FILE.csv with one row per\n"
             "stored RUDAKA or RUDAKB frame: frame (numbered as dump does), source,\n"
             "time_utc (ISO 8601), received_utc (ISO 8601 with ms, from a receive-time\n"
             "marker; empty when unknown), then one column per channel, A00..A62 and B00..B41,\n"
             "holding the value the RUDAK panel shows: converted with rudakcoef.csv, or\n"
             "the raw count where that file gives no row (a column named \"A05 raw\").\n"
             "With --tidy, each WOD file gives FILE.tidy.csv (FILE.tidy.tsv with tabs) for\n"
             "data tools instead: line 1 the heading (time_utc, then each channel's\n"
             "description and units), then one line per record: its ISO 8601 UTC time and\n"
             "each value in plain form (0.0102). Fields holding the delimiter or a quote\n"
             "are quoted; lines end in CR LF. In pandas:\n"
             "  import pandas as pd\n"
             "  df = pd.read_csv(\"orbit1.wod.tidy.csv\", parse_dates=[\"time_utc\"])\n"
             "  print(df.describe())\n"
             "An existing export is replaced once the new one is complete; a read-only\n"
             "one is left as it is and reported. Stopped by a signal, the tool leaves no\n"
             "temporary file behind.\n"
             "\n",
     .options = {"--coefficients", "--rudak-coefficients", "--tidy", "--delimiter", "--raw", "--channels", "--from",
                 "--to"},
     .operands = Command::Operands::Files,
     .run = RunExport},
    // Its paragraph runs on into dump's, which speaks of both.
    {.name = "frames",
     .usage = "frames FILE...",
     .help = "frames: lists every frame of each TLM capture file FILE as the Debug Screen\n"
             "does, one line each: destination, \" - \", source. A FILE may also be a frame\n"
             "archive, one frame a line (\"YYYY-MM-DD HH:MM:SS|HEX\", more |-fields\n"
             "ignored), known by its content: each line is read as the frame a KISS frame\n"
             "would carry, received at the line's time; a line of another form is counted\n"
             "as malformed and named by its number on standard error.\n",
     .options = {},
     .operands = Command::Operands::Files,
     .run = RunFrames},
    {.name = "dump",
     .usage = "dump FILE... [--received]",
     .help = "dump: one line per stored RUDAK frame (addressed to TLMI, body beginning\n"
             "03 F0): its number from 1, its source, its time (m/d/yyyy h:mm:ss, or \"-\"\n"
             "when the payload holds no complete time) and its payload in hex, separated\n"
             "by tabs. Both show a control character in a source as an escape (\\t,\n"
             "\\x1B), and end each file with a line on standard error counting the frames\n"
             "read, stored and malformed (shorter than 15 bytes or longer than 65536,\n"
             "or a receive-time marker of other than 8 bytes). With --received, a fifth\n"
             "field gives the frame's receive time from the KISS receive-time marker\n"
             "(command byte 09) before it, as 2024-03-10T09:53:03.000Z, or \"-\".\n"
             "\n",
     .options = {"--received"},
     .operands = Command::Operands::Files,
     .run = RunDump},
    {.name = "kiss",
     .usage = "kiss FILE...",
     .help = "kiss: writes each frame archive FILE again as the KISS capture FILE.kiss:\n"
             "every frame a KISS frame (command byte 00), each after a receive-time marker\n"
             "(command byte 09, the line's time as 8 bytes of UNIX milliseconds, most\n"
             "significant first), so other KISS tools read it. A line that is no frame is\n"
             "named by its number on standard error and left out. FILE.kiss is written\n"
             "whole or not at all, as the exports are.\n"
             "\n",
     .options = {},
     .operands = Command::Operands::Files,
     .run = RunKiss},
    {.name = "record",
     .usage = "record HOST:PORT|agw://HOST:PORT|DEVICE:SPEED FILE\n"
              "              [--once] [--timestamps]",
     .help = "record: appends every byte a TNC or software modem sends in KISS mode to the\n"
             "capture file FILE (created if missing, never truncated), syncing it to the\n"
             "disk at every frame end, and prints each frame as frames does, with the time\n"
             "of each stored RUDAK frame after a tab. The source is a TCP port (HOST:PORT,\n"
             "[IPv6]:PORT; 8001 is the usual KISS port) or a serial device and its speed\n"
             "(/dev/ttyUSB0:9600, set to raw 8N1); nothing is ever sent to either. A software\n"
             "modem's AGW port (agw://HOST:PORT; 8000 is the usual one) is asked once for\n"
             "the raw frames it receives, and each is written as a KISS frame (command\n"
             "byte 00) that Pindaro builds, so the capture opens like any other. With\n"
             "--timestamps, a receive-time marker (command byte 09: the time the frame was\n"
             "read, 8 bytes of UNIX milliseconds, most significant first) goes before each\n"
             "frame; without it the file holds exactly the bytes the TNC sent. A dropped\n"
             "link is tried again after 1 s, then 2, 4 ... up to 30 s. A frame a drop or a\n"
             "stop leaves unfinished (or that FILE already ends inside) is closed off as cut\n"
             "(DB C0) and counts as malformed. Ctrl-C, SIGTERM or a\n"
             "hang-up ends the recording with everything received on the disk, a line on\n"
             "standard error counting the bytes received (as written to FILE) and the\n"
             "frames read, stored and malformed, and status 0. A second recording of the\n"
             "same FILE is refused; a FILE removed meanwhile is made again with everything\n"
             "it held.\n"
             "\n",
     .options = {"--once", "--timestamps"},
     .operands = Command::Operands::Checked,  // a SOURCE and a FILE
     .run = RunRecord},
    {.name = "plot",
     .usage = "plot FILE --channels IDS [--from TIME] [--to TIME] [--size WxH]\n"
              "              [--limits PATH] [--coefficients PATH] [--rudak-coefficients PATH]\n"
              "              -o OUT",
     .help = "plot: draws, without a display, the picture the graph window draws for the\n"
             "channels IDS of FILE (up to five, Line 1 first) with the value axis fitted to\n"
             "them: hex channel ids for a WOD file (1C,3F, as export --tidy --channels), or\n"
             "A05,B26 for a capture, whose channels are drawn against the frames' times.\n"
             "--from and --to keep the records or frames between two times (UTC); --size\n"
             "scales the picture (the window's own size by default). The limits of\n"
             "limits.csv, looked for where echocoef.csv is unless --limits names it, are\n"
             "drawn as the window draws them. OUT is PNG, SVG or PDF by its extension,\n"
             "written whole or not at all; a pipe, a device or a read-only file is refused.\n"
             "A channel the file lacks, a range that holds nothing, or a limits file with a\n"
             "fault is status 1.\n"
             "\n",
     .options = {"--channels", "--from", "--to", "--size", "--limits", "--coefficients", "--rudak-coefficients",
                 "--output"},
     .operands = Command::Operands::Checked,  // one FILE
     .run = RunPlot},
    {.name = "check",
     .usage = "check FILE... [--limits PATH] [--coefficients PATH]\n"
              "              [--rudak-coefficients PATH]",
     .help = "check: judges each WOD file or TLM capture FILE (known by its content) against\n"
             "the channel limits of limits.csv, looked for where echocoef.csv is unless\n"
             "--limits names it. A WOD channel is judged by the value the export writes for\n"
             "it, before any rounding, and named by its id in decimal (WOD:28); a channel of\n"
             "a RUDAKA or RUDAKB frame by its calibrated value, or by its raw count where\n"
             "rudakcoef.csv gives it no row (A:5, B:41), the last triplet of a channel in a\n"
             "frame counting. A value that is no finite number is not judged. Each change\n"
             "of a channel's level is a line on standard output, with tabs between: FILE,\n"
             "the record (from 1) or stored frame (numbered as dump does), its ISO 8601 UTC\n"
             "time (empty when the frame holds none), the channel, the value in plain form\n"
             "and the new level: ok, yellow-low, yellow-high, red-low or red-high. A\n"
             "channel's first value is printed when it is not ok, and a return to ok is\n"
             "printed. Then, on standard error, each channel that left ok, with how many\n"
             "records or frames it spent at each level:\n"
             "  pindaro-cli: FILE: WOD:28: 124 records: 120 ok, 3 yellow-high, 1 red-high\n"
             "Status 0 when no value left ok, 3 when one did, 1 when a file could not be\n"
             "read, whatever the others held. A limits file that is missing, holds no\n"
             "limits or has a fault (told as \"pindaro-cli: PATH, line N: reason\") is\n"
             "status 1 before any file is judged: a check against nothing would pass for\n"
             "one that found nothing wrong.\n"
             "\n",
     .options = {"--limits", "--coefficients", "--rudak-coefficients"},
     .operands = Command::Operands::Files,
     .run = RunCheck},
    {.name = "archive",
     .usage = "archive import FILE|FOLDER... [--archive PATH]\n"
              "       pindaro-cli archive list [--from TIME] [--to TIME] [--archive PATH]\n"
              "       pindaro-cli archive query --channels KEYS [--from TIME] [--to TIME]\n"
              "              [--every DURATION [--stats STATS]] [--raw] [--coefficients PATH]\n"
              "              [--rudak-coefficients PATH] [--archive PATH]",
     .help = "archive import: keeps each WOD file, TLM capture or frame archive FILE (known\n"
             "by its content; a FOLDER's files in sorted order, its folders too) in the\n"
             "telemetry archive, raw as received: a WOD record's time, channel list and\n"
             "counts, a frame's AX.25 bytes with each receipt (source, receive time). A\n"
             "record or frame already kept is not added again; a WOD record of a time\n"
             "already kept with other counts is kept as both and counted as a conflict.\n"
             "Each file is one transaction: added whole or not at all. One line per file\n"
             "on standard output:\n"
             "  FILE: 9,990 records added, 10 already archived, 2 conflicts\n"
             "  FILE: nothing new: 10,000 records already archived\n"
             "with \"N refused\" for malformed frames and lines that are no frame.\n"
             "archive list: one line per file or live source kept, with tabs between: its\n"
             "kind (wod, capture, frame-archive, live), the UTC times of its first and\n"
             "last record or frame (empty when it has none), the records it added or the\n"
             "frames it delivered, and its path; --from and --to keep those whose span\n"
             "meets that range.\n"
             "archive query: the kept values of the channels KEYS (WOD:28,A:5,B:26: WOD ids\n"
             "in decimal, RUDAK units and channels) on standard output, as export --tidy\n"
             "writes: the heading time_utc,WOD:28,A:5, then one row per kept WOD record\n"
             "or RUDAK frame holding any of them, in time order: its ISO 8601 UTC time and\n"
             "each channel's value in plain form, empty where it holds none (a record\n"
             "kept twice, a conflict, is two rows). Values are converted now, with the\n"
             "coefficient files export uses, so a corrected file applies to all history;\n"
             "--raw gives the raw counts. A WOD channel is read at its first position in a\n"
             "record, a RUDAK channel by its last triplet in a frame; within one second\n"
             "a record, an A frame and a B frame share a row. With --every 30s, 10m, 1h or\n"
             "1d: one row per interval (aligned to 1970-01-01T00:00:00Z, time_utc its\n"
             "start) holding any value, with each channel's --stats (min,max,mean,count by\n"
             "default) in columns named WOD:28_min ... A channel without values in an\n"
             "interval has empty statistics and count 0. A value the calibration makes\n"
             "no finite number is never written: nothing is, and the status is 1.\n"
             "An archive of a newer version, or a file that is no archive, is refused\n"
             "(status 1) and left as it is.\n"
             "\n",
     .options = {"--archive", "--from", "--to", "--channels", "--every", "--stats", "--raw", "--coefficients",
                 "--rudak-coefficients"},
     .operands = Command::Operands::Checked,  // import or list, then the files
     .run = RunArchive},
};

// Every option appears once here, shared by all commands; a row's .options list names which of
// them that command takes. Value options consume the next word, while Flag and Help options do
// not. Only --output and --help have short names.
const Option kOptions[] = {
    {.name = "--coefficients",
     .shortName = "",
     .kind = Option::Kind::Value,
     .valueWords = "a path",
     .help = "  --coefficients PATH  export, check, plot, archive query: the coefficient file\n"
             "                       to convert with\n"
             "                       (default: echocoef.csv beside this program, else in\n"
             "                       $XDG_DATA_HOME/pindaro (~/.local/share/pindaro),\n"
             "                       else in the installed share/pindaro, as Pindaro\n"
             "                       looks for it)\n"},
    {.name = "--rudak-coefficients",
     .shortName = "",
     .kind = Option::Kind::Value,
     .valueWords = "a path",
     .help = "  --rudak-coefficients PATH\n"
             "                       export, check, plot, archive query: the RUDAK\n"
             "                       calibration file for captures\n"
             "                       (default: rudakcoef.csv where echocoef.csv is looked\n"
             "                       for; without one, captures give raw counts)\n"},
    {.name = "--tidy",
     .shortName = "",
     .kind = Option::Kind::Flag,
     .valueWords = "",
     .help = "  --tidy               export: the tidy form for data tools (WOD files only)\n"},
    {.name = "--delimiter",
     .shortName = "",
     .kind = Option::Kind::Value,
     .valueWords = "comma, semicolon or tab",
     .help = "  --delimiter comma|semicolon|tab\n"
             "                       --tidy: the field delimiter (default: comma)\n"},
    {.name = "--raw",
     .shortName = "",
     .kind = Option::Kind::Flag,
     .valueWords = "",
     .help = "  --raw                --tidy: each value followed by its raw count, in a\n"
             "                       column named after it with \" raw\" added; archive\n"
             "                       query: raw counts in place of the values\n"},
    {.name = "--channels",
     .shortName = "",
     .kind = Option::Kind::Value,
     .valueWords = "channel ids",
     .help = "  --channels ID,...    --tidy: only the positions holding these channel ids\n"
             "                       (hex, as the \"Channel:\" line shows them: 1C,3F); an id\n"
             "                       the file lacks fails that file; plot: the channels to\n"
             "                       draw (A05,B26 for a capture); archive query: the\n"
             "                       channel keys, in column order (WOD:28,A:5)\n"},
    {.name = "--every",
     .shortName = "",
     .kind = Option::Kind::Value,
     .valueWords = "a duration",
     .help = "  --every DURATION     archive query: statistics per interval of 30s, 10m,\n"
             "                       1h, 1d (any whole number of s, m, h or d)\n"},
    {.name = "--stats",
     .shortName = "",
     .kind = Option::Kind::Value,
     .valueWords = "statistics",
     .help = "  --stats STATS        --every: which, in column order (default:\n"
             "                       min,max,mean,count)\n"},
    {.name = "--from",
     .shortName = "",
     .kind = Option::Kind::Value,
     .valueWords = "a time",
     .help = "  --from TIME          --tidy, plot: only records or frames at or after TIME\n"
             "                       (2001-09-09T01:46:40Z, UTC); archive list: the files\n"
             "                       and passes with any then; archive query: values then\n"},
    {.name = "--to",
     .shortName = "",
     .kind = Option::Kind::Value,
     .valueWords = "a time",
     .help = "  --to TIME            --tidy, plot, archive list and query: only records or\n"
             "                       frames at or before TIME\n"},
    {.name = "--limits",
     .shortName = "",
     .kind = Option::Kind::Value,
     .valueWords = "a path",
     .help = "  --limits PATH        check, plot: the limits file (default: limits.csv where\n"
             "                       echocoef.csv is looked for)\n"},
    {.name = "--archive",
     .shortName = "",
     .kind = Option::Kind::Value,
     .valueWords = "a path",
     .help = "  --archive PATH       archive: the archive file (default: archive.sqlite in\n"
             "                       $XDG_DATA_HOME/pindaro (~/.local/share/pindaro), the\n"
             "                       folder made when missing)\n"},
    {.name = "--received",
     .shortName = "",
     .kind = Option::Kind::Flag,
     .valueWords = "",
     .help = "  --received           dump: add each frame's receive time\n"},
    {.name = "--once",
     .shortName = "",
     .kind = Option::Kind::Flag,
     .valueWords = "",
     .help = "  --once               record: end at the first drop instead of trying again\n"
             "                       (status 0 when the other end closed, 1 on an error)\n"},
    {.name = "--timestamps",
     .shortName = "",
     .kind = Option::Kind::Flag,
     .valueWords = "",
     .help = "  --timestamps         record: a receive-time marker before each frame\n"},
    {.name = "--size",
     .shortName = "",
     .kind = Option::Kind::Value,
     .valueWords = "a size",
     .help = "  --size WxH           plot: the picture's width and height in pixels\n"},
    {.name = "--output",
     .shortName = "-o",
     .kind = Option::Kind::Value,
     .valueWords = "a path",
     .help = "  -o, --output OUT     plot: the picture to write (.png, .svg or .pdf)\n"},
    {.name = "--help",
     .shortName = "-h",
     .kind = Option::Kind::Help,
     .valueWords = "",
     .help = "  --help               show this text\n"},
};

// The version text is joined with PINDARO_VERSION by string-literal concatenation, so that macro
// must expand to a string literal when this file is built.
const cli::Tool kTool{
    .name = "pindaro-cli",
    .version = "pindaro-cli " PINDARO_VERSION,
    .commands = kCommands,
    .options = kOptions,
    .helpEnd =
        "A file that cannot be read or written is reported on standard error as\n"
        "\"pindaro-cli: FILE: reason\"; the other files are still written and the exit\n"
        "status is 1. A usage error exits with status 2. pindaro-cli --version shows\n"
        "the version.\n",
};

}  // namespace

// RunTool gets the whole command line and both tables. Its return value is the exit status of the
// process.
int main(int argc, char** argv) { return cli::RunTool(kTool, argc, argv); }
