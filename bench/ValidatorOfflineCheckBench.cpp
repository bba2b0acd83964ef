// Throughput of the offline check on numbers like those of the benchmark list
// (bench/make_list.py): "+49 301 1234567" with a random calling code of one
// or two digits, the country codes the list's country texts normalise to,
// and about 3% of the entries repeating an earlier one. Every case reports
// the numbers it checked per second.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ValidatorOfflineCheck.h"
#include "ValidatorPhoneNumber.h"

namespace {

constexpr size_t kListSize = 100000;

using Entry = std::pair<std::string, std::string>;

std::vector<Entry> MakeEntries(size_t count) {
  static const char* const kCountryCodes[] = {"DE", "AT", "CH", "US", "GB", "FR", "NL"};
  std::mt19937 random(2026);
  auto below = [&random](unsigned limit) { return static_cast<unsigned>(random() % limit); };
  std::vector<Entry> entries;
  entries.reserve(count);
  char number[32];
  while (entries.size() < count) {
    if (!entries.empty() && below(100) < 3) {
      entries.push_back(entries[below(static_cast<unsigned>(entries.size()))]);
      continue;
    }
    std::snprintf(number, sizeof number, "+%u %03u %07u", 1 + below(99), 100 + below(900),
                  below(10000000));
    entries.emplace_back(number, kCountryCodes[below(std::size(kCountryCodes))]);
  }
  return entries;
}

const std::vector<Entry>& Entries() {
  static const std::vector<Entry> entries = MakeEntries(kListSize);
  return entries;
}

// One number after the other on the benchmark's thread.
void BM_Check(benchmark::State& state) {
  const std::vector<Entry>& entries = Entries();
  size_t i = 0;
  for (auto _ : state) {
    const Entry& entry = entries[i];
    benchmark::DoNotOptimize(ValidatorOfflineCheck::Check(entry.first, entry.second));
    i = i + 1 < entries.size() ? i + 1 : 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Check);

// The whole list on the given number of threads (0: one per core). Timed by
// the clock, since the work runs on threads of its own.
void BM_CheckAll(benchmark::State& state) {
  const std::vector<Entry>& entries = Entries();
  const auto input = [&entries](size_t index) -> std::pair<std::string_view, std::string_view> {
    return {entries[index].first, entries[index].second};
  };
  const unsigned threads = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    benchmark::DoNotOptimize(ValidatorOfflineCheck::CheckAll(entries.size(), input, {}, threads));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(entries.size()));
  state.counters["threads"] = threads != 0 ? threads : std::thread::hardware_concurrency();
}
BENCHMARK(BM_CheckAll)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// The distinct records of a list of the entries on the given number of
// threads (0: one per core); with the second argument 1, also finding the numbers written several ways
// (the "same number" step), whose cost is the difference to 0.
void BM_CheckRecords(benchmark::State& state) {
  // The first record of each entry, as a loaded list checks them.
  static const std::vector<ValidatorPhoneNumber> records = [] {
    std::vector<ValidatorPhoneNumber> firsts;
    std::set<ValidatorPhoneNumber::Key> seen;
    for (const auto& [number, countryCode] : Entries()) {
      ValidatorPhoneNumber record;
      record.Init("", number, countryCode, "");
      if (seen.insert(record.key).second) firsts.push_back(std::move(record));
    }
    return firsts;
  }();
  const unsigned threads = static_cast<unsigned>(state.range(0));
  const auto sameNumbers = state.range(1) != 0 ? ValidatorOfflineCheck::SameNumbers::Find
                                               : ValidatorOfflineCheck::SameNumbers::Skip;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        ValidatorOfflineCheck::CheckRecords(records, {}, threads, sameNumbers));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(records.size()));
  state.counters["threads"] = threads != 0 ? threads : std::thread::hardware_concurrency();
}
BENCHMARK(BM_CheckRecords)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({0, 0})
    ->Args({0, 1})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The five texts of the valid numbers, as a saved view builds them.
void BM_Texts(benchmark::State& state) {
  struct Checked {
    const Entry* entry;
    ValidatorOfflineResult result;
  };
  std::vector<Checked> valid;
  for (const Entry& entry : Entries()) {
    const ValidatorOfflineResult result = ValidatorOfflineCheck::Check(entry.first, entry.second);
    if (result.IsValid()) valid.push_back({&entry, result});
  }
  size_t i = 0;
  for (auto _ : state) {
    const Checked& checked = valid[i];
    benchmark::DoNotOptimize(
        ValidatorOfflineCheck::Texts(checked.entry->first, checked.entry->second, checked.result));
    i = i + 1 < valid.size() ? i + 1 : 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Texts);

}  // namespace
