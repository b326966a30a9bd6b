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
//
// The pieces: lexer.* splits a line into tokens, token_reader.* reads a
// statement's operands, this file turns each statement into its action,
// labels.* fills in branch offsets and function body sizes, swf_movie.* wraps
// the actions in the movie file, and assemble_file.cpp writes it to disk.
#include "avm1asm/assembler.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>

#include "avm1asm/bytes.h"
#include "avm1asm/labels.h"
#include "avm1asm/lexer.h"
#include "avm1asm/opcodes.h"
#include "avm1asm/swf_movie.h"
#include "avm1asm/token_reader.h"

namespace avm1asm {

AsmError::AsmError(const std::string& source, int line, const std::string& message)
    : std::runtime_error(source + ":" + std::to_string(line) + ": " + message), line_(line) {}

namespace {

class Assembler {
 public:
  explicit Assembler(const std::string& source) : source_(source), labels_(source_) {}

  Bytes Run(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int line = 0;
    while (std::getline(in, raw)) {
      ++line;
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      TokenReader statement(Lex(raw, source_, line), source_, line);
      Statement(statement);
    }
    labels_.Resolve(code_);
    code_.push_back(kActionEnd);  // closes the DoAction
    return WrapInMovie(stage_, code_);
  }

 private:
  void Action(const TokenReader& in, std::uint8_t code, const Bytes& payload) {
    code_.push_back(code);
    if (code < 0x80) return;
    if (payload.size() > 0xFFFF) in.Fail("action payload longer than 65535 bytes");
    U16(code_, static_cast<unsigned>(payload.size()));
    code_.insert(code_.end(), payload.begin(), payload.end());
  }

  void Statement(TokenReader& in) {
    // Leading labels: "name:".
    while (in.Left() >= 2 && in.Peek().kind == Tok::Word && in.Peek(1).kind == Tok::Colon) {
      labels_.Define(in.Peek().text, code_.size(), in.line());
      in.Skip(2);
    }
    if (in.AtEnd()) return;
    if (in.Peek().kind != Tok::Word) in.Fail("expected an instruction");
    std::string op = in.Peek().text;
    in.Skip();
    for (auto& c : op) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    if (op == ".stage") {
      if (!code_.empty()) in.Fail(".stage must come before the first action");
      stage_.width = static_cast<int>(in.Integer(in.Word("a width"), 1, 8191, "a width"));
      stage_.height = static_cast<int>(in.Integer(in.Word("a height"), 1, 8191, "a height"));
      stage_.fps = static_cast<int>(in.Integer(in.Word("a frame rate"), 1, 255, "a frame rate"));
      in.ExpectEnd();
    } else if (op == ".background") {
      stage_.background = static_cast<long>(in.Integer(in.Word("a colour"), 0, 0xFFFFFF, "a colour"));
      in.ExpectEnd();
    } else if (op == "push") {
      Push(in);
    } else if (op == "constants") {
      Constants(in);
    } else if (op == "jump" || op == "if") {
      std::string target = in.Word("a label");
      in.ExpectEnd();
      Action(in, op == "jump" ? kActionJump : kActionIf, {0, 0});
      labels_.Refer(Labels::Use::Branch, code_.size() - 2, code_.size(), target, in.line());
    } else if (op == "storeregister") {
      std::string r = in.Word("a register number");
      if (!r.empty() && (r[0] == 'r' || r[0] == 'R')) r.erase(0, 1);
      unsigned n = static_cast<unsigned>(in.Integer(r, 0, 255, "a register number"));
      in.ExpectEnd();
      Action(in, kActionStoreRegister, {static_cast<std::uint8_t>(n)});
    } else if (op == "function2") {
      Function2(in);
    } else if (op == "end") {
      in.Fail("the closing End action is added by the assembler");
    } else {
      auto it = SimpleActions().find(op);
      if (it == SimpleActions().end()) in.Fail("unknown instruction '" + op + "'");
      in.ExpectEnd();
      Action(in, it->second, {});
    }
  }

  void Push(TokenReader& in) {
    Bytes p;
    if (in.AtEnd()) in.Fail("push needs at least one value");
    do {
      if (in.AtEnd()) in.Fail("expected a value after ','");
      const Token& t = in.Peek();
      if (t.kind == Tok::String) {
        in.Skip();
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
      if (t.kind != Tok::Word) in.Fail("expected a value, found '" + t.text + "'");
      std::string w = t.text;
      in.Skip();
      if (w == "null") {
        U8(p, 2);
      } else if (w == "undefined") {
        U8(p, 3);
      } else if (w == "true" || w == "false") {
        U8(p, 5);
        U8(p, w == "true" ? 1 : 0);
      } else if ((w[0] == 'r' || w[0] == 'R') && w.size() > 1 && std::isdigit(static_cast<unsigned char>(w[1]))) {
        U8(p, 4);
        U8(p, static_cast<unsigned>(in.Integer(w.substr(1), 0, 255, "a register number")));
      } else if (w == "double" || LooksLikeDouble(w)) {
        double d = w == "double" ? in.Double(in.Word("a number after 'double'")) : in.Double(w);
        std::uint64_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        // SWF stores a double as two little-endian 32-bit halves, high half first.
        U8(p, 6);
        U32(p, static_cast<std::uint32_t>(bits >> 32));
        U32(p, static_cast<std::uint32_t>(bits));
      } else if (std::isdigit(static_cast<unsigned char>(w[0])) || w[0] == '-' || w[0] == '+') {
        long long v = in.Integer(w, INT32_MIN, INT32_MAX, "a 32-bit integer");
        U8(p, 7);
        U32(p, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
      } else {
        in.Fail("'" + w + "' is not a value (texts go in double quotes)");
      }
    } while (in.Accept(Tok::Comma));
    in.ExpectEnd();
    Action(in, kActionPush, p);
  }

  void Constants(TokenReader& in) {
    std::vector<std::string> items;
    do items.push_back(in.Text("a text"));
    while (in.Accept(Tok::Comma));
    in.ExpectEnd();
    if (items.size() > 0xFFFF) in.Fail("too many constants");
    Bytes p;
    U16(p, static_cast<unsigned>(items.size()));
    pool_.clear();
    for (std::size_t i = 0; i < items.size(); ++i) {
      Str(p, items[i]);
      pool_.emplace(items[i], static_cast<unsigned>(i));  // first occurrence wins
    }
    Action(in, kActionConstantPool, p);
  }

  void Function2(TokenReader& in) {
    std::string name = in.Text("a function name (\"\" for an anonymous one)");
    in.Keyword("regs");
    unsigned regs = static_cast<unsigned>(in.Integer(in.Word("a register count"), 0, 255, "a register count"));
    std::uint16_t flags = 0;
    std::vector<std::pair<unsigned, std::string>> params;
    std::string endLabel;
    while (!in.AtEnd()) {
      std::string kw = in.Word("flags, params or end");
      if (kw == "flags") {
        do {
          std::string f = in.Word("a flag name");
          auto it = FunctionFlags().find(f);
          if (it == FunctionFlags().end()) in.Fail("unknown function flag '" + f + "'");
          flags |= it->second;
        } while (in.Accept(Tok::Comma));
      } else if (kw == "params") {
        do {
          unsigned reg =
              static_cast<unsigned>(in.Integer(in.Word("a parameter register"), 0, 255, "a register number"));
          if (!in.Accept(Tok::Colon)) in.Fail("expected ':' between a parameter's register and its name");
          std::string pname = in.Word("a parameter name");
          if (reg != 0 && reg >= regs)
            in.Fail("parameter '" + pname + "' uses register " + std::to_string(reg) + " but regs is " +
                    std::to_string(regs));
          params.emplace_back(reg, pname);
        } while (in.Accept(Tok::Comma));
      } else if (kw == "end") {
        endLabel = in.Word("the label that ends the body");
        in.ExpectEnd();
      } else {
        in.Fail("unexpected '" + kw + "' in function2 (expected flags, params or end)");
      }
    }
    if (endLabel.empty()) in.Fail("function2 needs 'end <label>' to mark the end of its body");
    unsigned preloaded = PreloadedRegisters(flags);
    if (preloaded && preloaded >= regs)
      in.Fail("regs " + std::to_string(regs) + " leaves no room for the " + std::to_string(preloaded) +
              " preloaded register(s)");

    Bytes p;
    Str(p, name);
    U16(p, static_cast<unsigned>(params.size()));
    U8(p, regs);
    U16(p, flags);
    for (auto& [reg, pname] : params) {
      U8(p, reg);
      Str(p, pname);
    }
    U16(p, 0);  // body size, filled in from the end label
    Action(in, kActionDefineFunction2, p);
    labels_.Refer(Labels::Use::BodySize, code_.size() - 2, code_.size(), endLabel, in.line());
  }

  std::string source_;
  Labels labels_;
  Bytes code_;
  std::map<std::string, unsigned> pool_;
  Stage stage_;
};

}  // namespace

std::vector<std::uint8_t> Assemble(const std::string& text, const std::string& source) {
  return Assembler(source).Run(text);
}

}  // namespace avm1asm
