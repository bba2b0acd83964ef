// Throughput of the string utilities on the list-loading path, measured on a
// generated 32 MiB phone list. Every case reports the bytes of its input.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

#include "FWStringUtils.h"

namespace {

using namespace FWStringUtils;

constexpr size_t kListSize = size_t{32} << 20;

// A semicolon-separated phone list of exactly size bytes with CR LF breaks:
// a header, then lines such as
//   +49 170 1234567;DE;M<u-umlaut>ller 17;"Berlin; Mitte"
// Five names in twelve and one city in six are not ASCII; every city is
// quoted, some with a separator inside and some with doubled quotes.
std::string MakePhoneList(size_t size) {
  static const char* const kCountries[] = {"DE", "AT",  "CH",      "US",  "GB",
                                           "FR", "276", "Germany", "deu", "uk"};
  static const char* const kNames[] = {
      "Person",        "Smith",        "Meier",
      "M\xC3\xBCller", "Ren\xC3\xA9",  "\xC3\x98stergaard",
      "Jones",         "Schulz",       "\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD",
      "Brown",         "\xE7\x8E\x8B", "Weber",
  };
  static const char* const kCities[] = {"Berlin",        "Berlin; Mitte", "Wien",
                                        "Z\xC3\xBCrich", "New York",      "The \"\"Big\"\" Smoke"};
  std::mt19937 random(7);
  auto below = [&random](unsigned limit) { return static_cast<unsigned>(random() % limit); };
  auto pick = [&below](auto& choices) { return choices[below(std::size(choices))]; };
  std::string text = "Phone;Country;Name;City\r\n";
  text.reserve(size);
  char line[200];
  for (unsigned i = 0;; ++i) {
    const int length = std::snprintf(line, sizeof line, "+%u %03u %07u;%s;%s %u;\"%s\"\r\n",
                                     1 + below(99), 100 + below(900), below(10000000),
                                     pick(kCountries), pick(kNames), i, pick(kCities));
    if (text.size() + static_cast<size_t>(length) + 2 > size) break;
    text.append(line, static_cast<size_t>(length));
  }
  // Pad with one ASCII line so the size is exact and the text stays valid UTF-8.
  text.append(size - text.size() - 2, 'x');
  text += "\r\n";
  return text;
}

std::string ToUtf16LeWithBom(std::string_view text) {
  std::string raw = "\xFF\xFE";
  for (char16_t unit : Utf8ToWide(text)) {
    raw += static_cast<char>(unit & 0xFF);
    raw += static_cast<char>(unit >> 8);
  }
  return raw;
}

struct Corpus {
  std::string text = MakePhoneList(kListSize);
  std::string asciiText = AsciiOnly(text);
  std::string utf16 = ToUtf16LeWithBom(text);
  std::string lfText = NormalizeLineBreaks(text);
  StringList lines = SplitQuoted(lfText, '\n');

  // The UTF-16 text without its mark, cut to a multiple of 4 bytes so that
  // DetectEncoding also has to rule out UTF-32.
  std::string_view Utf16WithoutBom() const {
    return std::string_view(utf16).substr(2, (utf16.size() - 2) / 4 * 4);
  }

 private:
  static std::string AsciiOnly(std::string text) {
    for (char& c : text) {
      if (static_cast<unsigned char>(c) >= 0x80) c = '?';
    }
    return text;
  }
};

const Corpus& TheCorpus() {
  static const Corpus corpus;
  return corpus;
}

void SetBytes(benchmark::State& state, size_t bytesPerIteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(bytesPerIteration));
}

void BM_DetectEncodingUtf8(benchmark::State& state) {
  const std::string& text = TheCorpus().text;
  for (auto _ : state) benchmark::DoNotOptimize(DetectEncoding(text));
  SetBytes(state, text.size());
}

void BM_DetectEncodingUtf16WithoutBom(benchmark::State& state) {
  const std::string_view raw = TheCorpus().Utf16WithoutBom();
  for (auto _ : state) benchmark::DoNotOptimize(DetectEncoding(raw));
  SetBytes(state, raw.size());
}

void BM_DecodeTextUtf16(benchmark::State& state) {
  const std::string& raw = TheCorpus().utf16;
  const TextEncoding encoding = DetectEncoding(raw);
  for (auto _ : state) benchmark::DoNotOptimize(DecodeText(raw, encoding));
  SetBytes(state, raw.size());
}

void BM_Utf16Length(benchmark::State& state) {
  const std::string& text = TheCorpus().text;
  for (auto _ : state) benchmark::DoNotOptimize(Utf16Length(text));
  SetBytes(state, text.size());
}

void BM_IsAscii(benchmark::State& state) {
  const std::string& text = TheCorpus().asciiText;
  for (auto _ : state) benchmark::DoNotOptimize(IsAscii(text));
  SetBytes(state, text.size());
}

void BM_NormalizeLineBreaks(benchmark::State& state) {
  const std::string& text = TheCorpus().text;
  for (auto _ : state) benchmark::DoNotOptimize(NormalizeLineBreaks(text));
  SetBytes(state, text.size());
}

void BM_SplitQuotedLines(benchmark::State& state) {
  const std::string& text = TheCorpus().lfText;
  for (auto _ : state) benchmark::DoNotOptimize(SplitQuoted(text, '\n'));
  SetBytes(state, text.size());
}

void BM_SplitQuotedFields(benchmark::State& state) {
  const StringList& lines = TheCorpus().lines;
  for (auto _ : state) {
    for (const std::string& line : lines) benchmark::DoNotOptimize(SplitQuoted(line, ';'));
  }
  SetBytes(state, TheCorpus().lfText.size());
}

}  // namespace

BENCHMARK(BM_DetectEncodingUtf8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DetectEncodingUtf16WithoutBom)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeTextUtf16)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Utf16Length)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IsAscii)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NormalizeLineBreaks)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitQuotedLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitQuotedFields)->Unit(benchmark::kMillisecond);
