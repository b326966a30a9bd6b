// The listing language, one statement per line, ';' starts a comment:
//
//   .stage 640 360 30          frame size in pixels and frame rate (default 640 360 30)
//   .background 0x000000       adds SetBackgroundColor (0xRRGGBB)
//   name:                      a label (may share its line with an instruction)
//   push v, v, ...             "text" | 12 (SI32) | 1.5, double 12 (double) |
//                              true | false | null | undefined | r3 (register)
//   constants "a", "b"         ConstantPool; later pushes of a pooled text use its index
//   jump label / if label      branches, offset counted from the end of the action
//   storeregister 1
//   function2 "name" regs 4 flags suppress_this,suppress_super params 1:cur, 0:max end label
//                              DefineFunction2; the body runs up to `label`
//   getvariable, callmethod, ...  actions without payload, by their usual names
//
// Texts take the escapes \" \\ \n \r \t \xHH and are written as UTF-8 bytes.
#include "avm1asm/assembler.h"

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <unordered_map>

namespace avm1asm {

AsmError::AsmError(const std::string& source, int line, const std::string& message)
    : std::runtime_error(source + ":" + std::to_string(line) + ": " + message), line_(line) {}

namespace {

enum class Tok { Word, String, Comma, Colon };

struct Token {
  Tok kind;
  std::string text;
};

const std::unordered_map<std::string, std::uint8_t>& SimpleActions() {
  static const std::unordered_map<std::string, std::uint8_t> table = {
      {"nextframe", 0x04},    {"prevframe", 0x05},   {"play", 0x06},        {"stop", 0x07},
      {"subtract", 0x0B},     {"multiply", 0x0C},    {"divide", 0x0D},      {"and", 0x10},
      {"or", 0x11},           {"not", 0x12},         {"pop", 0x17},         {"tointeger", 0x18},
      {"getvariable", 0x1C},  {"setvariable", 0x1D}, {"settarget2", 0x20},  {"getproperty", 0x22},
      {"setproperty", 0x23},  {"trace", 0x26},       {"gettime", 0x34},     {"delete", 0x3A},
      {"delete2", 0x3B},      {"definelocal", 0x3C}, {"callfunction", 0x3D}, {"return", 0x3E},
      {"modulo", 0x3F},       {"newobject", 0x40},   {"definelocal2", 0x41}, {"initarray", 0x42},
      {"initobject", 0x43},   {"typeof", 0x44},      {"targetpath", 0x45},  {"enumerate", 0x46},
      {"add2", 0x47},         {"less2", 0x48},       {"equals2", 0x49},     {"tonumber", 0x4A},
      {"tostring", 0x4B},     {"pushduplicate", 0x4C}, {"stackswap", 0x4D}, {"getmember", 0x4E},
      {"setmember", 0x4F},    {"increment", 0x50},   {"decrement", 0x51},   {"callmethod", 0x52},
      {"newmethod", 0x53},    {"instanceof", 0x54},  {"enumerate2", 0x55},  {"bitand", 0x60},
      {"bitor", 0x61},        {"bitxor", 0x62},      {"bitlshift", 0x63},   {"bitrshift", 0x64},
      {"biturshift", 0x65},   {"strictequals", 0x66}, {"greater", 0x67},    {"stringgreater", 0x68},
      {"extends", 0x69},
  };
  return table;
}

const std::map<std::string, std::uint16_t>& FunctionFlags() {
  static const std::map<std::string, std::uint16_t> table = {
      {"preload_this", 0x0001},      {"suppress_this", 0x0002},  {"preload_arguments", 0x0004},
      {"suppress_arguments", 0x0008}, {"preload_super", 0x0010}, {"suppress_super", 0x0020},
      {"preload_root", 0x0040},      {"preload_parent", 0x0080}, {"preload_global", 0x0100},
  };
  return table;
}

// Where a label's address must be written once every label is known.
struct Fixup {
  enum Kind { Branch, BodySize } kind;
  std::size_t at;    // offset of the 16-bit field in the action stream
  std::size_t base;  // address the value counts from
  std::string label;
  int line;
};

class Assembler {
 public:
  Assembler(const std::string& source) : source_(source) {}

  std::vector<std::uint8_t> Run(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
      ++line_;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      Statement(Lex(raw));
    }
    Resolve();
    code_.push_back(0x00);  // ActionEndFlag closes the DoAction
    return Movie();
  }

 private:
  [[noreturn]] void Fail(const std::string& message) const { throw AsmError(source_, line_, message); }
  [[noreturn]] void FailAt(int line, const std::string& message) const { throw AsmError(source_, line, message); }

  std::vector<Token> Lex(const std::string& s) {
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
      char c = s[i];
      if (c == ' ' || c == '\t') { ++i; continue; }
      if (c == ';') break;
      if (c == ',') { out.push_back({Tok::Comma, ","}); ++i; continue; }
      if (c == ':') { out.push_back({Tok::Colon, ":"}); ++i; continue; }
      if (c == '"') {
        std::string text;
        ++i;
        for (;;) {
          if (i >= s.size()) Fail("unterminated text");
          char d = s[i++];
          if (d == '"') break;
          if (d != '\\') { text += d; continue; }
          if (i >= s.size()) Fail("unterminated text");
          char e = s[i++];
          switch (e) {
            case '"': text += '"'; break;
            case '\\': text += '\\'; break;
            case 'n': text += '\n'; break;
            case 'r': text += '\r'; break;
            case 't': text += '\t'; break;
            case 'x': {
              if (i + 2 > s.size() || !std::isxdigit(static_cast<unsigned char>(s[i])) ||
                  !std::isxdigit(static_cast<unsigned char>(s[i + 1])))
                Fail("\\x needs two hexadecimal digits");
              int v = static_cast<int>(std::strtol(s.substr(i, 2).c_str(), nullptr, 16));
              if (v == 0) Fail("a text cannot hold a NUL byte");
              text += static_cast<char>(v);
              i += 2;
              break;
            }
            default: Fail(std::string("unknown escape \\") + e);
          }
        }
        out.push_back({Tok::String, text});
        continue;
      }
      std::size_t j = i;
      while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != ',' && s[j] != ':' && s[j] != ';' &&
             s[j] != '"')
        ++j;
      out.push_back({Tok::Word, s.substr(i, j - i)});
      i = j;
    }
    return out;
  }

  // --- reading the tokens of the current statement ---
  bool AtEnd() const { return pos_ >= toks_.size(); }
  void ExpectEnd() const {
    if (!AtEnd()) Fail("unexpected '" + toks_[pos_].text + "'");
  }
  std::string Word(const char* what) {
    if (AtEnd() || toks_[pos_].kind != Tok::Word) Fail(std::string("expected ") + what);
    return toks_[pos_++].text;
  }
  std::string Text(const char* what) {
    if (AtEnd() || toks_[pos_].kind != Tok::String) Fail(std::string("expected ") + what + " in double quotes");
    return toks_[pos_++].text;
  }
  bool Accept(Tok kind) {
    if (!AtEnd() && toks_[pos_].kind == kind) { ++pos_; return true; }
    return false;
  }
  void Keyword(const char* kw) {
    if (AtEnd() || toks_[pos_].kind != Tok::Word || toks_[pos_].text != kw) Fail(std::string("expected '") + kw + "'");
    ++pos_;
  }

  // Parses a whole decimal or 0x-hexadecimal integer within [lo, hi].
  long long Integer(const std::string& w, long long lo, long long hi, const char* what) const {
    errno = 0;
    char* end = nullptr;
    bool hex = w.size() > 2 && (w.compare(0, 2, "0x") == 0 || w.compare(0, 2, "0X") == 0);
    bool neghex = w.size() > 3 && (w.compare(0, 3, "-0x") == 0 || w.compare(0, 3, "-0X") == 0);
    long long v = std::strtoll(w.c_str(), &end, hex || neghex ? 16 : 10);
    if (w.empty() || *end != '\0') Fail(std::string("'") + w + "' is not " + what);
    if (errno == ERANGE || v < lo || v > hi)
      Fail(std::string("'") + w + "' is out of range for " + what + " (" + std::to_string(lo) + " to " +
           std::to_string(hi) + ")");
    return v;
  }
  static bool LooksLikeDouble(const std::string& w) {
    if (w.size() > 1 && (w[0] == '0' || w[0] == '-') && w.find_first_of("xX") != std::string::npos) return false;
    return w.find_first_of(".eE") != std::string::npos || w == "inf" || w == "-inf" || w == "nan";
  }
  double Double(const std::string& w) const {
    char* end = nullptr;
    double v = std::strtod(w.c_str(), &end);
    if (w.empty() || *end != '\0') Fail("'" + w + "' is not a number");
    return v;
  }

  // --- writing bytes ---
  void U8(std::vector<std::uint8_t>& b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
  void U16(std::vector<std::uint8_t>& b, unsigned v) { U8(b, v & 0xFF); U8(b, (v >> 8) & 0xFF); }
  void U32(std::vector<std::uint8_t>& b, std::uint32_t v) { U16(b, v & 0xFFFF); U16(b, v >> 16); }
  void Str(std::vector<std::uint8_t>& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
  }
  void Action(std::uint8_t code, const std::vector<std::uint8_t>& payload) {
    code_.push_back(code);
    if (code < 0x80) return;
    if (payload.size() > 0xFFFF) Fail("action payload longer than 65535 bytes");
    U16(code_, static_cast<unsigned>(payload.size()));
    code_.insert(code_.end(), payload.begin(), payload.end());
  }

  void Statement(std::vector<Token> toks) {
    toks_ = std::move(toks);
    pos_ = 0;
    // Leading labels: "name:".
    while (toks_.size() - pos_ >= 2 && toks_[pos_].kind == Tok::Word && toks_[pos_ + 1].kind == Tok::Colon) {
      const std::string& name = toks_[pos_].text;
      if (!ValidName(name)) Fail("'" + name + "' is not a valid label name");
      if (labels_.count(name)) Fail("label '" + name + "' already defined on line " + std::to_string(labelLine_[name]));
      labels_[name] = code_.size();
      labelLine_[name] = line_;
      pos_ += 2;
    }
    if (AtEnd()) return;
    if (toks_[pos_].kind != Tok::Word) Fail("expected an instruction");
    std::string op = toks_[pos_++].text;
    for (auto& c : op) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    if (op == ".stage") {
      if (!code_.empty()) Fail(".stage must come before the first action");
      width_ = static_cast<int>(Integer(Word("a width"), 1, 8191, "a width"));
      height_ = static_cast<int>(Integer(Word("a height"), 1, 8191, "a height"));
      fps_ = static_cast<int>(Integer(Word("a frame rate"), 1, 255, "a frame rate"));
      ExpectEnd();
    } else if (op == ".background") {
      background_ = static_cast<long>(Integer(Word("a colour"), 0, 0xFFFFFF, "a colour"));
      ExpectEnd();
    } else if (op == "push") {
      Push();
    } else if (op == "constants") {
      Constants();
    } else if (op == "jump" || op == "if") {
      std::string target = Word("a label");
      ExpectEnd();
      Action(op == "jump" ? 0x99 : 0x9D, {0, 0});
      fixups_.push_back({Fixup::Branch, code_.size() - 2, code_.size(), target, line_});
    } else if (op == "storeregister") {
      std::string r = Word("a register number");
      if (!r.empty() && (r[0] == 'r' || r[0] == 'R')) r.erase(0, 1);
      unsigned n = static_cast<unsigned>(Integer(r, 0, 255, "a register number"));
      ExpectEnd();
      Action(0x87, {static_cast<std::uint8_t>(n)});
    } else if (op == "function2") {
      Function2();
    } else if (op == "end") {
      Fail("the closing End action is added by the assembler");
    } else {
      auto it = SimpleActions().find(op);
      if (it == SimpleActions().end()) Fail("unknown instruction '" + op + "'");
      ExpectEnd();
      Action(it->second, {});
    }
  }

  static bool ValidName(const std::string& n) {
    if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) return false;
    for (char c : n)
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '$') return false;
    return true;
  }

  void Push() {
    std::vector<std::uint8_t> p;
    if (AtEnd()) Fail("push needs at least one value");
    do {
      if (AtEnd()) Fail("expected a value after ','");
      const Token& t = toks_[pos_];
      if (t.kind == Tok::String) {
        ++pos_;
        auto it = pool_.find(t.text);
        if (it != pool_.end() && it->second < 256) {
          U8(p, 8);
          U8(p, it->second);
        } else if (it != pool_.end()) {
          U8(p, 9);
          U16(p, it->second);
        } else {
          U8(p, 0);
          Str(p, t.text);
        }
        continue;
      }
      if (t.kind != Tok::Word) Fail("expected a value, found '" + t.text + "'");
      std::string w = toks_[pos_++].text;
      if (w == "null") {
        U8(p, 2);
      } else if (w == "undefined") {
        U8(p, 3);
      } else if (w == "true" || w == "false") {
        U8(p, 5);
        U8(p, w == "true" ? 1 : 0);
      } else if ((w[0] == 'r' || w[0] == 'R') && w.size() > 1 && std::isdigit(static_cast<unsigned char>(w[1]))) {
        U8(p, 4);
        U8(p, static_cast<unsigned>(Integer(w.substr(1), 0, 255, "a register number")));
      } else if (w == "double" || LooksLikeDouble(w)) {
        double d = w == "double" ? Double(Word("a number after 'double'")) : Double(w);
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        // SWF stores a double as two little-endian 32-bit halves, high half first.
        U8(p, 6);
        U32(p, static_cast<std::uint32_t>(bits >> 32));
        U32(p, static_cast<std::uint32_t>(bits));
      } else if (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '-' || w[0] == '+') {
        long long v = Integer(w, INT32_MIN, INT32_MAX, "a 32-bit integer");
        U8(p, 7);
        U32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
      } else {
        Fail("'" + w + "' is not a value (texts go in double quotes)");
      }
    } while (Accept(Tok::Comma));
    ExpectEnd();
    Action(0x96, p);
  }

  void Constants() {
    std::vector<std::string> items;
    do items.push_back(Text("a text"));
    while (Accept(Tok::Comma));
    ExpectEnd();
    if (items.size() > 0xFFFF) Fail("too many constants");
    std::vector<std::uint8_t> p;
    U16(p, static_cast<unsigned>(items.size()));
    pool_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
      Str(p, items[i]);
      pool_.emplace(items[i], static_cast<unsigned>(i));  // first occurrence wins
    }
    Action(0x88, p);
  }

  void Function2() {
    std::string name = Text("a function name (\"\" for an anonymous one)");
    Keyword("regs");
    unsigned regs = static_cast<unsigned>(Integer(Word("a register count"), 0, 255, "a register count"));
    std::uint16_t flags = 0;
    std::vector<std::pair<unsigned, std::string>> params;
    std::string endLabel;
    while (!AtEnd()) {
      std::string kw = Word("flags, params or end");
      if (kw == "flags") {
        do {
          std::string f = Word("a flag name");
          auto it = FunctionFlags().find(f);
          if (it == FunctionFlags().end()) Fail("unknown function flag '" + f + "'");
          flags |= it->second;
        } while (Accept(Tok::Comma));
      } else if (kw == "params") {
        do {
          unsigned reg = static_cast<unsigned>(Integer(Word("a parameter register"), 0, 255, "a register number"));
          if (!Accept(Tok::Colon)) Fail("expected ':' between a parameter's register and its name");
          std::string pname = Word("a parameter name");
          if (reg != 0 && reg >= regs)
            Fail("parameter '" + pname + "' uses register " + std::to_string(reg) + " but regs is " +
                 std::to_string(regs));
          params.emplace_back(reg, pname);
        } while (Accept(Tok::Comma));
      } else if (kw == "end") {
        endLabel = Word("the label that ends the body");
        ExpectEnd();
      } else {
        Fail("unexpected '" + kw + "' in function2 (expected flags, params or end)");
      }
    }
    if (endLabel.empty()) Fail("function2 needs 'end <label>' to mark the end of its body");
    unsigned preloaded = 0;
    for (std::uint16_t bit : {0x0001, 0x0004, 0x0010, 0x0040, 0x0080, 0x0100})
      if (flags & bit) ++preloaded;
    if (preloaded && preloaded >= regs)
      Fail("regs " + std::to_string(regs) + " leaves no room for the " + std::to_string(preloaded) +
           " preloaded register(s)");

    std::vector<std::uint8_t> p;
    Str(p, name);
    U16(p, static_cast<unsigned>(params.size()));
    U8(p, regs);
    U16(p, flags);
    for (auto& [reg, pname] : params) {
      U8(p, reg);
      Str(p, pname);
    }
    U16(p, 0);  // body size, filled in from the end label
    Action(0x8E, p);
    fixups_.push_back({Fixup::BodySize, code_.size() - 2, code_.size(), endLabel, line_});
  }

  void Resolve() {
    for (const Fixup& f : fixups_) {
      auto it = labels_.find(f.label);
      if (it == labels_.end()) FailAt(f.line, "undefined label '" + f.label + "'");
      long long delta = static_cast<long long>(it->second) - static_cast<long long>(f.base);
      if (f.kind == Fixup::Branch) {
        if (delta < -32768 || delta > 32767) FailAt(f.line, "branch to '" + f.label + "' is too far");
      } else {
        if (delta < 0) FailAt(f.line, "end label '" + f.label + "' comes before the function body");
        if (delta > 0xFFFF) FailAt(f.line, "function body longer than 65535 bytes");
      }
      std::uint16_t v = static_cast<std::uint16_t>(delta);
      code_[f.at] = static_cast<std::uint8_t>(v & 0xFF);
      code_[f.at + 1] = static_cast<std::uint8_t>(v >> 8);
    }
  }

  void Tag(std::vector<std::uint8_t>& out, unsigned code, const std::vector<std::uint8_t>& body) {
    if (body.size() < 0x3F) {
      U16(out, code << 6 | static_cast<unsigned>(body.size()));
    } else {
      U16(out, code << 6 | 0x3F);
      U32(out, static_cast<std::uint32_t>(body.size()));
    }
    out.insert(out.end(), body.begin(), body.end());
  }

  std::vector<std::uint8_t> Movie() {
    // Frame RECT in twips: Nbits counts the sign bit, so a positive value v
    // needs floor(log2 v) + 2 bits.
    std::int32_t xmax = width_ * 20, ymax = height_ * 20;
    unsigned nbits = 1;
    for (std::int32_t v : {xmax, ymax})
      while ((v >> (nbits - 1)) != 0) ++nbits;
    std::vector<std::uint8_t> rect;
    std::uint64_t acc = 0;
    int accBits = 0;
    auto bits = [&](std::uint32_t v, unsigned n) {
      for (int i = static_cast<int>(n) - 1; i >= 0; --i) {
        acc = acc << 1 | ((v >> i) & 1);
        if (++accBits == 8) {
          rect.push_back(static_cast<std::uint8_t>(acc));
          acc = 0;
          accBits = 0;
        }
      }
    };
    bits(nbits, 5);
    bits(0, nbits);
    bits(static_cast<std::uint32_t>(xmax), nbits);
    bits(0, nbits);
    bits(static_cast<std::uint32_t>(ymax), nbits);
    if (accBits) bits(0, 8 - accBits);

    std::vector<std::uint8_t> body;
    body.insert(body.end(), rect.begin(), rect.end());
    U16(body, static_cast<unsigned>(fps_) << 8);  // 8.8 fixed point
    U16(body, 1);                                 // one frame
    std::vector<std::uint8_t> attrs;
    U32(attrs, 0);  // no AS3, no network flag, no metadata
    Tag(body, 69, attrs);
    if (background_ >= 0)
      Tag(body, 9, {static_cast<std::uint8_t>(background_ >> 16), static_cast<std::uint8_t>(background_ >> 8),
                    static_cast<std::uint8_t>(background_)});
    Tag(body, 12, code_);
    Tag(body, 1, {});
    Tag(body, 0, {});

    std::vector<std::uint8_t> out = {'F', 'W', 'S', 8};
    U32(out, static_cast<std::uint32_t>(body.size() + 8));
    out.insert(out.end(), body.begin(), body.end());
    return out;
  }

  std::string source_;
  int line_ = 0;
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  std::vector<std::uint8_t> code_;
  std::map<std::string, std::size_t> labels_;
  std::map<std::string, int> labelLine_;
  std::vector<Fixup> fixups_;
  std::map<std::string, unsigned> pool_;
  int width_ = 640, height_ = 360, fps_ = 30;
  long background_ = -1;
};

}  // namespace

std::vector<std::uint8_t> Assemble(const std::string& text, const std::string& source) {
  return Assembler(source).Run(text);
}

void AssembleFile(const std::string& input, const std::string& output) {
  std::ifstream in(input, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + input);
  std::ostringstream text;
  text << in.rdbuf();
  std::string name = input;
  if (auto slash = name.find_last_of('/'); slash != std::string::npos) name.erase(0, slash + 1);
  std::vector<std::uint8_t> movie = Assemble(text.str(), name);

  std::string temp = output + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(movie.data()), static_cast<std::streamsize>(movie.size()));
    out.close();
    if (!out) {
      std::remove(temp.c_str());
      throw std::runtime_error("cannot write " + temp);
    }
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    std::string why = std::strerror(errno);
    std::remove(temp.c_str());
    throw std::runtime_error("cannot rename " + temp + " to " + output + ": " + why);
  }
}

}  // namespace avm1asm
