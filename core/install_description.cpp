#include "core/install_description.h"

#include <cstdlib>
#include <cstring>

#include "core/file_manager.h"
#include "platform/system/format_text.h"

namespace {

// Lines are read in pieces of at most this many characters, names are at most kMaxName
// characters: the sizes of the buffers the data was made for.
constexpr std::size_t kPieceSize = 4095;
constexpr std::size_t kMaxName = CFileManager::kMaxName;
constexpr std::size_t kShown = 80;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kKeywords[] = {"SetGameVersion(", "AddBigFile(", "AddFile("};

// The text's pieces as the C library's line reader hands them out: up to and with a line feed,
// or kPieceSize characters, whichever comes first.
class Pieces {
 public:
  explicit Pieces(std::string_view text) : m_Text(text) { Take(); }

  bool AtEnd() const { return m_Piece.empty(); }
  // The piece, with its line end; as a C string its text ends at a zero byte, as a line read by
  // the C library does.
  const std::string& Text() const { return m_Piece; }
  int Line() const { return m_Line; }
  // A later piece of a line longer than a piece.
  bool Continues() const { return m_Continues; }
  // The text ends inside it, before any line end.
  bool Cut() const { return m_Piece.back() != '\n' && m_Next >= m_Text.size(); }
  // From this piece to the text's end.
  std::string_view Rest() const { return m_Text.substr(m_Start); }
  void Advance() {
    m_Continues = m_Piece.back() != '\n';
    if (!m_Continues) ++m_Line;
    Take();
  }

 private:
  void Take() {
    m_Start = m_Next;
    const std::size_t room = std::min(kPieceSize, m_Text.size() - m_Start);
    const std::size_t feed = m_Text.substr(m_Start, room).find('\n');
    const std::size_t length = feed == std::string_view::npos ? room : feed + 1;
    m_Piece.assign(m_Text.substr(m_Start, length));
    m_Next = m_Start + length;
  }

  std::string_view m_Text;
  std::string m_Piece;
  std::size_t m_Start = 0;
  std::size_t m_Next = 0;
  int m_Line = 1;
  bool m_Continues = false;
};

// Reads a statement the way a scanf pattern would: literal characters must match, and a number
// may follow blanks.
class Scanner {
 public:
  explicit Scanner(const char* line) : m_Line(line), m_At(line) {}

  bool Literal(std::string_view text) {
    if (std::strncmp(m_At, text.data(), text.size()) != 0) return false;
    m_At += text.size();
    return true;
  }
  // One to kMaxName characters up to a double quote or the line's end; a longer name is no
  // statement.
  bool Name(std::string& name) {
    const std::size_t length = std::strcspn(m_At, "\"\r\n");
    if (length == 0 || length > kMaxName) return false;
    name.assign(m_At, length);
    m_At += length;
    return true;
  }
  bool Unsigned(std::uint32_t& value) {
    char* end = nullptr;
    const unsigned long long read = std::strtoull(m_At, &end, 10);
    if (end == m_At) return false;
    value = static_cast<std::uint32_t>(read);
    m_At = end;
    return true;
  }
  bool Signed(std::int32_t& value) {
    char* end = nullptr;
    const long long read = std::strtoll(m_At, &end, 10);
    if (end == m_At) return false;
    value = static_cast<std::int32_t>(read);
    m_At = end;
    return true;
  }
  // Where the scan stopped, from the line's start.
  std::size_t Offset() const { return static_cast<std::size_t>(m_At - m_Line); }

 private:
  const char* m_Line;
  const char* m_At;
};

// How much of its statement a line gave: `fields` read (0: the line is no such statement), and
// whether its closing parenthesis followed them all; `end` is where the scan stopped.
struct Scanned {
  int fields = 0;
  bool closed = false;
  std::size_t end = 0;
};

// SetGameVersion(%d.%d.%d): its numbers are its fields; those missing stay as they are.
Scanned ScanVersion(const char* line, std::int32_t (&version)[3]) {
  Scanner scan(line);
  Scanned scanned;
  if (scan.Literal("SetGameVersion(")) {
    while (scanned.fields < 3 && (scanned.fields == 0 || scan.Literal(".")) &&
           scan.Signed(version[scanned.fields])) {
      ++scanned.fields;
    }
    scanned.closed = scanned.fields == 3 && scan.Literal(")");
  }
  scanned.end = scan.Offset();
  return scanned;
}

// `keyword`("%[^"]",%u,%d): the name, the number and the flag are its fields; those missing keep
// their values.
Scanned ScanStatement(const char* line, std::string_view keyword, std::string& name,
                      std::uint32_t& number, std::int32_t& flag) {
  Scanner scan(line);
  Scanned scanned;
  if (scan.Literal(keyword) && scan.Literal("(\"") && scan.Name(name)) {
    scanned.fields = 1;
    if (scan.Literal("\",") && scan.Unsigned(number)) {
      scanned.fields = 2;
      if (scan.Literal(",") && scan.Signed(flag)) scanned.fields = 3;
    }
    scanned.closed = scanned.fields == 3 && scan.Literal(")");
  }
  scanned.end = scan.Offset();
  return scanned;
}

std::string_view WithoutLead(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) text.remove_prefix(kByteOrderMark.size());
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// Whether `text`, a line or what follows a carriage return in one, begins a statement: its
// keyword and parenthesis, after blanks and a byte order mark.
bool BeginsStatement(std::string_view text) {
  text = WithoutLead(text);
  for (std::string_view keyword : kKeywords) {
    if (text.starts_with(keyword)) return true;
  }
  return false;
}

// Whether the file's end cut `text` inside a statement: the statement's start, or part of its
// keyword, without its closing parenthesis.
bool CutStatement(std::string_view text) {
  if (text.find(')') != std::string_view::npos) return false;
  const std::string_view lead = WithoutLead(text);
  for (std::string_view keyword : kKeywords) {
    if (!lead.empty() && (keyword.starts_with(lead) || lead.starts_with(keyword))) return true;
  }
  return false;
}

// The statements `text` begins: at its start when `atLineStart`, and after each line feed or
// carriage return.
int StatementsIn(std::string_view text, bool atLineStart) {
  int statements = 0;
  for (std::size_t at = 0; at < text.size();) {
    if ((at > 0 || atLineStart) && BeginsStatement(text.substr(at))) ++statements;
    const std::size_t end = text.find_first_of("\r\n", at);
    if (end == std::string_view::npos) break;
    at = end + 1;
  }
  return statements;
}

bool HoldsLoneCarriageReturn(std::string_view text) {
  for (std::size_t at = text.find('\r'); at != std::string_view::npos;
       at = text.find('\r', at + 1)) {
    if (at + 1 < text.size() && text[at + 1] != '\n') return true;
  }
  return false;
}

std::string Statements(int count) {
  return std::to_string(count) + (count == 1 ? " statement" : " statements");
}

// Says, one line each, what the reading of one description loses.
class Report {
 public:
  explicit Report(std::string_view shown) : m_Shown(shown) {}

  // The reading stopped at the piece, which is not the next statement.
  void Stop(const Pieces& at, int lost) {
    const std::string_view text = Shown(at.Text());
    std::string why = "it is neither AddBigFile nor AddFile";
    if (at.Continues()) {
      why = "a piece of a line longer than 4095 characters";
    } else if (text.empty()) {
      why = "an empty line";
    } else if (text.starts_with(kByteOrderMark)) {
      why = "a byte order mark before its statement";
    } else if (text.starts_with("AddBigFile(")) {
      why = "an AddBigFile after the first AddFile, or one that cannot be read";
    } else if (text.starts_with("AddFile(")) {
      why =
          "an AddFile that cannot be read: its name empty, longer than 259 characters or "
          "without its quotes";
    } else if (text.starts_with("SetGameVersion(")) {
      why = "a SetGameVersion after the first line, or one without a number";
    }
    if (HoldsLoneCarriageReturn(at.Text())) {
      why += ", its lines ending with lone carriage returns, where a line ends at a line feed";
    }
    Add(
        FormatText("The install description %s stops at line %d (%s): %s; the %s from there "
                   "on %s not read, and the files they list are unknown to the game.",
                   m_Shown.c_str(), at.Line(), why.c_str(), Quoted(at.Text()).c_str(),
                   Statements(lost).c_str(), lost == 1 ? "is" : "are"));
  }
  void Cut(const Pieces& at) {
    Add(
        FormatText("The install description %s ends inside the statement of line %d: %s; it "
                   "is not read.",
                   m_Shown.c_str(), at.Line(), Quoted(at.Text()).c_str()));
  }
  void Refused(const Pieces& at, const std::string& why) {
    Add(
        FormatText("The install description %s, line %d: %s is refused (%s); the description "
                   "is read no further.",
                   m_Shown.c_str(), at.Line(), Quoted(at.Text()).c_str(), why.c_str()));
  }
  // A statement of fewer fields than its own; `kept` says what stands in for the others.
  void Partial(const Pieces& at, const std::string& kept) {
    Add(FormatText("The install description %s, line %d: %s is not whole: %s.", m_Shown.c_str(),
                   at.Line(), Quoted(at.Text()).c_str(), kept.c_str()));
  }
  // The statements a line holds after its first, parted from it by carriage returns alone.
  void JoinedStatements(const Pieces& at, int lost) {
    Add(
        FormatText("The install description %s, line %d: %s holds %d more %s after lone "
                   "carriage returns, where a line ends at a line feed: %s not read.",
                   m_Shown.c_str(), at.Line(), Quoted(at.Text()).c_str(), lost,
                   lost == 1 ? "statement" : "statements", lost == 1 ? "it is" : "they are"));
  }
  void NoFile() {
    Add(FormatText("The install description %s lists no data file.", m_Shown.c_str()));
  }

  bool Empty() const { return m_Lines.empty(); }
  std::vector<std::string> Take() { return std::move(m_Lines); }

 private:
  // The line's text, without its line end, up to its first carriage return.
  static std::string_view Shown(std::string_view piece) {
    return piece.substr(0, piece.find_first_of("\r\n"));
  }
  static std::string Quoted(std::string_view piece) {
    const std::string_view text = Shown(piece);
    return "\"" + std::string(text.substr(0, kShown)) + (text.size() > kShown ? "...\"" : "\"");
  }
  void Add(std::string line) { m_Lines.push_back(std::move(line)); }

  std::string m_Shown;
  std::vector<std::string> m_Lines;
};

}  // namespace

InstallDescriptionReading ReadInstallDescription(std::string_view text, std::string_view shown,
                                                 const InstallDescriptionSink& sink) {
  InstallDescriptionReading reading;
  Report report(shown);
  Pieces lines(text);
  // After a statement, the ones its line holds after lone carriage returns are lost.
  auto joined = [&](const Scanned& scanned) {
    const int lost = StatementsIn(std::string_view(lines.Text()).substr(scanned.end), false);
    if (lost > 0) report.JoinedStatements(lines, lost);
  };

  std::int32_t version[3] = {0, 0, 0};
  if (!lines.AtEnd()) {
    const Scanned scanned = ScanVersion(lines.Text().c_str(), version);
    if (scanned.fields > 0) {
      if (lines.Cut() && !scanned.closed) {
        report.Cut(lines);
      } else {
        if (sink.version) sink.version(version[0], version[1], version[2]);
        if (scanned.fields < 3) {
          report.Partial(lines, FormatText("it gives %d of the 3 numbers of the version, and the "
                                           "others are 0",
                                           scanned.fields));
        }
        joined(scanned);
      }
      lines.Advance();
    }
  }

  std::string name;
  std::uint32_t number = CFileManager::kLooseLocation;
  std::int32_t flag = 0;
  int files = 0;
  for (const bool archives : {true, false}) {
    const std::string_view keyword = archives ? "AddBigFile" : "AddFile";
    while (!lines.AtEnd()) {
      // A statement the file's end cuts changes nothing, the numbers kept for the next included.
      std::uint32_t givenNumber = number;
      std::int32_t givenFlag = flag;
      const Scanned scanned =
          ScanStatement(lines.Text().c_str(), keyword, name, givenNumber, givenFlag);
      if (scanned.fields == 0) break;
      if (lines.Cut() && !scanned.closed) {
        report.Cut(lines);
        lines.Advance();
        break;
      }
      const std::string numberName = archives ? "disc" : "location";
      if (scanned.fields < 3) {
        report.Partial(lines, scanned.fields == 1
                                  ? FormatText("it gives its name alone, and the %s and flag of "
                                               "the statement before it (%u, %d) stand",
                                               numberName.c_str(), number, flag)
                                  : FormatText("it gives no flag, and the flag of the statement "
                                               "before it (%d) stands",
                                               flag));
      }
      number = givenNumber;
      flag = givenFlag;
      const auto byte = static_cast<std::uint8_t>(number);
      const std::uint8_t set = flag != 0 ? 1 : 0;
      const std::string refusal = archives ? (sink.archive ? sink.archive(name, byte, set) : "")
                                           : (sink.file ? sink.file(name, byte, set) : "");
      if (!refusal.empty()) {
        report.Refused(lines, numberName + " " + std::to_string(byte) + ": " + refusal);
        reading.refused = true;
        reading.problems = report.Take();
        return reading;
      }
      if (!archives) ++files;
      joined(scanned);
      lines.Advance();
    }
  }

  if (!lines.AtEnd()) {
    if (lines.Cut() && CutStatement(lines.Text())) {
      report.Cut(lines);
    } else if (const int lost = StatementsIn(lines.Rest(), !lines.Continues()); lost > 0) {
      report.Stop(lines, lost);
    }
  }
  if (files == 0 && report.Empty()) report.NoFile();
  reading.problems = report.Take();
  return reading;
}
