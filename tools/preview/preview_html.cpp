/*
 * Builds the preview page as one string of HTML with inline CSS. BarPage writes the style rules,
 * then one block per enemy, then HealthBlock's row of sample healths if a health template is set
 * and the numbers are switched on. Names, colour bands and widget texts go straight through
 * Escape, while name markup is first split into formatted runs by ReadHtmlText and rebuilt as
 * spans by HudMarkupToHtml. Class rules place the parts from the header's layout constants, and
 * HealthBlock overrides left and width inline for its columns.
 */
#include "preview_html.h"

#include <algorithm>
#include <cstdio>

#include "flash_html_text.h"
#include "preview_health.h"
#include "preview_text.h"

namespace {

// Text as HTML text or attribute value: every markup character escaped, bytes
// that are not UTF-8 and control bytes shown as \xNN.
std::string Escape(std::string_view text) {
  std::string html;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    switch (c) {
      case '<':
        html += "&lt;";
        ++i;
        continue;
      case '>':
        html += "&gt;";
        ++i;
        continue;
      case '&':
        html += "&amp;";
        ++i;
        continue;
      case '"':
        html += "&quot;";
        ++i;
        continue;
      case '\'':
        html += "&#39;";
        ++i;
        continue;
      default: break;
    }
    if (c >= 0x20 && c < 0x7F) {
      html += static_cast<char>(c);
      ++i;
      continue;
    }
    // One character (or one bad byte) through Shown, which escapes what is
    // not printable UTF-8.
    std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    // A lead byte near the end can promise more bytes than are left, so the length is cut to what
    // remains.
    length = std::min(length, text.size() - i);
    std::size_t bad = 0;
    // A broken sequence gives up only its first byte, and the loop resumes at the next one. For E2
    // followed by "<", E2 is shown as an escape and "<" still becomes &lt; on the next pass.
    if (c < 0x80 || !IsUtf8(text.substr(i, length), bad)) length = 1;
    html += Shown(text.substr(i, length), 1);
    i += length;
  }
  return html;
}

// A font face as CSS: letters, digits, blanks and a few signs only.
bool IsSafeFace(std::string_view face) {
  // The face is put unescaped between single quotes inside a style attribute, so quotes,
  // semicolons and angle brackets must stay out of this list. An empty face also fails, which
  // leaves the run without a font-family.
  return !face.empty() && face.size() <= 64 && std::all_of(face.begin(), face.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '$' ||
           c == '_' || c == '-';
  });
}

// The HUD's font: the page has none of the game's, so a plain bold face.
constexpr int kNameSize = 22;

}  // namespace

std::string HudMarkupToHtml(std::string_view markup) {
  // The name field holds one line.
  const HtmlText field = ReadHtmlText(markup, false);
  std::string html;
  // Byte offset of the current run in field.text: runs hold only a length, so their order gives
  // their place and each pass must advance this.
  std::size_t at = 0;
  for (const HtmlTextRun& run : field.runs) {
    const HtmlTextFormat& format = run.format;
    std::string style;
    if (format.color) {
      char color[16];
      std::snprintf(color, sizeof color, "color:#%06X;", static_cast<unsigned>(*format.color));
      style += color;
    }
    if (format.size) style += "font-size:" + std::to_string(static_cast<int>(*format.size)) + "px;";
    if (IsSafeFace(format.face)) style += "font-family:'" + format.face + "',sans-serif;";
    if (format.bold) style += "font-weight:bold;";
    if (format.italic) style += "font-style:italic;";
    if (format.underline) style += "text-decoration:underline;";
    // The field's line breaks are CRs.
    const std::string_view piece = std::string_view(field.text).substr(at, run.length);
    std::string text;
    std::size_t from = 0;
    // The split at CRs comes before escaping, because Escape would turn a CR into a visible \x0D
    // instead of a line break.
    for (std::size_t cr = piece.find('\r'); cr != std::string_view::npos; cr = piece.find('\r', from)) {
      text += Escape(piece.substr(from, cr - from)) + "<br>";
      from = cr + 1;
    }
    text += Escape(piece.substr(from));
    html += style.empty() ? "<span>" + text + "</span>" : "<span style=\"" + style + "\">" + text + "</span>";
    at += run.length;
  }
  return html;
}

namespace {

std::string Colour(std::int32_t value) {
  char text[8];
  // The mask keeps the low 24 bits, so the result is at most seven characters and fills the buffer
  // with its terminator: 255 gives #0000FF and -1 gives #FFFFFF.
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(value) & 0xFFFFFFu);
  return text;
}

// A widget text at its offset from the bar, in the widget's font size 20.
std::string WidgetText(const WidgetStyle& style, const std::string& text) {
  // Scale is a percentage: 150 becomes scale(1.500000). The .widget rule's transform-origin of 0 0
  // keeps the top left corner at the offset while the text grows.
  const double scale = style.Scale / 100.0;
  return "<div class=\"widget\" style=\"left:" + std::to_string(style.OffsetX) +
         "px;top:" + std::to_string(style.OffsetY) + "px;color:" + Colour(style.Color) + ";transform:scale(" +
         std::to_string(scale) + ")\">" + Escape(text) + "</div>";
}

// The health figures' template at a few healths, one bar each, side by side.
std::string HealthBlock(const SettingsRecord& settings) {
  // A copy, since the horizontal offset is changed below; the vertical offset, colour and scale
  // stay as set.
  WidgetStyle style = settings.EnemyHealthNumbers;
  std::string block = "<div class=\"enemy health\">";
  for (std::size_t i = 0; i < kHealthSamples.size(); ++i) {
    const HealthSample& sample = kHealthSamples[i];
    // The columns start at 16, 264 and 512, and the third ends at 760, the page width. A further
    // sample would fall outside the page unless the column width shrinks.
    const int left = kHealthColumnLeft + static_cast<int>(i) * kHealthColumnWidth;
    char fill[16];
    // Gives 100.00%, 72.50% and 0.25% for the three samples; the division relies on each sample's
    // total being above 0.
    std::snprintf(fill, sizeof fill, "%.2f%%", sample.health * 100 / sample.total);
    block += "<div class=\"bar\" style=\"left:" + std::to_string(left) +
             "px;width:" + std::to_string(kHealthColumnWidth - 40) + "px\"><div class=\"fill\" style=\"width:" + fill +
             "\"></div></div>";
    // With the player's own horizontal offset the figures could drift under a neighbouring
    // column's bar.
    style.OffsetX = 0;
    block += "<div class=\"clip\" style=\"left:" + std::to_string(left) + "px\">" +
             WidgetText(style, HealthFigures(settings.EnemyHealthText, sample.health, sample.total)) + "</div>";
  }
  block += "<div class=\"caption\">The health figures, from [EnemyHealthText]: ";
  for (std::size_t i = 0; i < kHealthSamples.size(); ++i)
    block += std::string(i == 0 ? "" : ", ") + kHealthSamples[i].label;
  return block + "</div></div>\n";
}

}  // namespace

std::string BarPage(const std::vector<PreviewBar>& bars, std::uint16_t playerLevel, const SettingsRecord& settings) {
  std::string page;
  page += "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n";
  // Belt and braces: even a fault in the escaping could not run a script.
  page += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">\n";
  page += "<title>Orrivane: the enemy health bar</title>\n<style>\n";
  page += "body{margin:0;background:#0c0c0c;color:#d8d8d8;font-family:sans-serif;width:" + std::to_string(kPageWidth) +
          "px}\n";
  page += "h1{margin:0;height:" + std::to_string(kTitleHeight) + "px;line-height:" + std::to_string(kTitleHeight) +
          "px;font-size:18px;padding-left:16px;font-weight:normal;overflow:hidden}\n";
  // The relative position makes each block the origin for the absolutely placed parts inside it,
  // and the fixed height keeps blocks evenly spaced whatever they hold.
  page += ".enemy{position:relative;height:" + std::to_string(kBlockHeight) + "px;overflow:hidden}\n";
  page += ".name{position:absolute;left:0;width:" + std::to_string(kPageWidth) + "px;top:" + std::to_string(kNameTop) +
          "px;height:" + std::to_string(kNameHeight) + "px;line-height:" + std::to_string(kNameHeight) +
          "px;text-align:center;white-space:nowrap;overflow:hidden;font-weight:bold;font-size:" +
          std::to_string(kNameSize) + "px;color:#FFFFFF}\n";
  page += ".bar{position:absolute;left:180px;top:" + std::to_string(kNameTop + kNameHeight + 6) +
          "px;width:400px;height:14px;background:#1e1e1e;border:2px solid #3a3a3a}\n";
  page += ".bar .fill{width:72%;height:100%;background:#8a1c1c}\n";
  // Same left and top as .bar, so a widget's offsets count from the bar's outer corner. Change
  // both rules together.
  page += ".clip{position:absolute;left:180px;top:" + std::to_string(kNameTop + kNameHeight + 6) + "px}\n";
  page += ".widget{position:absolute;white-space:nowrap;font-size:20px;transform-origin:0 0}\n";
  page +=
      ".caption{position:absolute;left:16px;top:" + std::to_string(kBlockHeight - 34) +
      "px;font-size:13px;color:#9a9a9a;white-space:nowrap;overflow:hidden;width:" + std::to_string(kPageWidth - 32) +
      "px}\n";
  page += "</style></head><body>\n";
  page += "<h1>The enemy health bar, player level " + std::to_string(playerLevel) + "</h1>\n";
  for (const PreviewBar& bar : bars) {
    page += "<div class=\"enemy\">";
    // With the name text switched off the markup is not used, and the plain name appears in the
    // .name rule's own style.
    page += "<div class=\"name\">" + (settings.DisplayEnemyNameText ? HudMarkupToHtml(bar.markup) : Escape(bar.name)) +
            "</div>";
    page += "<div class=\"bar\"><div class=\"fill\"></div></div><div class=\"clip\">";
    if (settings.DisplayEnemyHealthNumbers)
      page += WidgetText(settings.EnemyHealthNumbers, HealthFigures(settings.EnemyHealthText, 87, 120));
    if (settings.DisplayCombatTarget) page += WidgetText(settings.CombatTarget, "Lydia");
    // Negative differences bring their own sign, so a plus is added only from 0 up: +0, +3, -2.
    page += "</div><div class=\"caption\">" + Escape(bar.name) + ", level " + std::to_string(bar.level) +
            " (difference " + (bar.difference >= 0 ? "+" : "") + std::to_string(bar.difference) +
            "), colour: " + Escape(bar.band) + "</div></div>\n";
  }
  if (settings.EnemyHealthText && settings.DisplayEnemyHealthNumbers) page += HealthBlock(settings);
  page += "</body></html>\n";
  return page;
}
