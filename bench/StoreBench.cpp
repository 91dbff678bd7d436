// Storing and reading back a 1,000-wallpaper list. One iteration is one list of 1,000 rows, so the
// CPU column is the CPU time per 1,000 rows.
//
// BM_StoreListBesideItsAnchors holds the store's insert against its anchors in one run: the same
// INSERT in a plain C loop (prepared once, strings bound with SQLITE_STATIC, one transaction) and
// Python's sqlite3 executemany of the same rows and statement, rounds interleaved in blocks, each
// on its own copy of the seed, medians of the CPU time per 1,000 rows as counters (ms), and the
// ratios. BM_StoreListPreparedPerRow is the store's earlier way (the INSERT prepared again for
// every row), kept for comparison.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWallpapers = 1000;
// The store's own image insert.
constexpr const char* kInsert =
    "INSERT INTO hd_wallpaper_images (id, small_link, large_link, category_id) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (id, category_id) DO UPDATE SET small_link = excluded.small_link, large_link = excluded.large_link "
    "WHERE small_link IS NOT excluded.small_link OR large_link IS NOT excluded.large_link";

// The rows every contender stores: id, small_link, large_link, category_id.
std::vector<std::array<std::string, 4>> wallpaperRows()
{
    std::vector<std::array<std::string, 4>> rows;
    for (int i = 1; i <= kWallpapers; ++i) {
        const std::string id = std::to_string(i);
        rows.push_back({id, "https://img.example/thumb/" + id + ".jpg", "https://img.example/full/" + id + ".jpg", "5"});
    }
    return rows;
}

json wallpaperList()
{
    json list = json::array();
    for (const auto& row : wallpaperRows())
        list.push_back({{"id", row[0]},
                        {"small_link", row[1]},
                        {"large_link", row[2]},
                        {"category_id", row[3]},
                        {"no_of_View", "12"},
                        {"no_of_download", "3"}});
    return list;
}

std::string seedFile() { return platform::Bundle::main().pathForResource("RUVuziveziv", "sqlite").value_or(""); }

// A fresh copy of the bundle's seed store.
class ScratchStore {
public:
    ScratchStore()
    {
        std::string pattern = (fs::temp_directory_path() / "hdw-bench-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        fs::copy_file(seedFile(), dir_ / "RUVuziveziv.sqlite");
        store_ = std::make_unique<RUVuzivezivDB>((dir_ / "RUVuziveziv.sqlite").string());
    }
    ~ScratchStore()
    {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    RUVuzivezivDB& db() { return *store_; }
    std::string path() const { return (dir_ / "RUVuziveziv.sqlite").string(); }
    void clear() { store_->insertStatementExicute("DELETE FROM hd_wallpaper_images"); }
    void expectStored(benchmark::State& state)
    {
        if (store_->getCategoyWiseImages("5").size() != std::size_t(kWallpapers)) state.SkipWithError("list not stored");
    }

private:
    fs::path dir_;
    std::unique_ptr<RUVuzivezivDB> store_;
};

// Runs `round` once per iteration on an empty image table (the clearing is not timed), then checks
// that the list is stored.
template <class Round>
void onEmptyTable(benchmark::State& state, Round round)
{
    ScratchStore scratch;
    const json list = wallpaperList();
    for (auto _ : state) {
        state.PauseTiming();
        scratch.clear();
        state.ResumeTiming();
        round(scratch.db(), list);
    }
    scratch.expectStored(state);
    state.SetItemsProcessed(state.iterations() * kWallpapers);
}

void BM_StoreListWriteOnly(benchmark::State& state)
{
    onEmptyTable(state, [](RUVuzivezivDB& db, const json& list) { db.insertCategoryImage(list); });
}
BENCHMARK(BM_StoreListWriteOnly)->Unit(benchmark::kMillisecond);

// The earlier store: one transaction, but the INSERT prepared again for every row.
void BM_StoreListPreparedPerRow(benchmark::State& state)
{
    onEmptyTable(state, [](RUVuzivezivDB& db, const json& list) {
        db.insertStatementExicute("BEGIN");
        for (const json& image : list) {
            const json copy = db.replaceNullObject(image);
            db.insertStatementExicute(kInsert, {copy["id"], copy["small_link"], copy["large_link"], copy["category_id"]});
        }
        db.insertStatementExicute("COMMIT");
    });
}
BENCHMARK(BM_StoreListPreparedPerRow)->Unit(benchmark::kMillisecond);

void BM_StoreListInOneTransaction(benchmark::State& state)
{
    onEmptyTable(state, [](RUVuzivezivDB& db, const json& list) {
        db.insertCategoryImage(list);
        benchmark::DoNotOptimize(db.getCategoyWiseImages("5"));
    });
}
BENCHMARK(BM_StoreListInOneTransaction)->Unit(benchmark::kMillisecond);

void BM_StoreListOneAutocommitStatementPerRow(benchmark::State& state)
{
    onEmptyTable(state, [](RUVuzivezivDB& db, const json& list) {
        for (const json& image : list)
            db.insertStatementExicute(kInsert, {image["id"], image["small_link"], image["large_link"], image["category_id"]});
        benchmark::DoNotOptimize(db.getCategoyWiseImages("5"));
    });
}
BENCHMARK(BM_StoreListOneAutocommitStatementPerRow)->Unit(benchmark::kMillisecond);

// Reading back alone, for the share of the read in the two figures above.
void BM_ReadBackList(benchmark::State& state)
{
    ScratchStore scratch;
    scratch.db().insertCategoryImage(wallpaperList());
    for (auto _ : state) benchmark::DoNotOptimize(scratch.db().getCategoyWiseImages("5"));
    state.SetItemsProcessed(state.iterations() * kWallpapers);
}
BENCHMARK(BM_ReadBackList)->Unit(benchmark::kMillisecond);

// ---- The store beside its anchors ----

double cpuMilliseconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

template <class Work>
double cpuMillisecondsOf(Work work)
{
    const double start = cpuMilliseconds();
    work();
    return cpuMilliseconds() - start;
}

double median(std::vector<double> values)
{
    if (values.empty()) return 0;
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// The floor: the same statement, prepared once per list, strings bound as they are, in one
// transaction.
void plainLoop(sqlite3* db, const std::vector<std::array<std::string, 4>>& rows)
{
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr);
    for (const auto& row : rows) {
        sqlite3_reset(insert);
        for (int i = 0; i < 4; ++i)
            sqlite3_bind_text(insert, i + 1, row[std::size_t(i)].data(), int(row[std::size_t(i)].size()), SQLITE_STATIC);
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
}

// Python's sqlite3 storing the same rows with executemany, `rounds` times on its own copy of the
// seed; the CPU milliseconds of each round as it measured them (time.process_time), or nothing
// when there is no python3.
constexpr const char* kPythonRounds = R"py(
import os, shutil, sqlite3, sys, tempfile, time
seed, rounds, sql = sys.argv[1], int(sys.argv[2]), sys.argv[3]
folder = tempfile.mkdtemp(prefix="hdw-bench-py-")
path = os.path.join(folder, "RUVuziveziv.sqlite")
shutil.copy(seed, path)
con = sqlite3.connect(path)
rows = [(str(i), "https://img.example/thumb/%d.jpg" % i, "https://img.example/full/%d.jpg" % i, "5")
        for i in range(1, 1001)]
for _ in range(rounds):
    con.execute("DELETE FROM hd_wallpaper_images")
    con.commit()
    start = time.process_time()
    con.executemany(sql, rows)
    con.commit()
    print((time.process_time() - start) * 1000.0)
con.close()
shutil.rmtree(folder)
)py";

std::vector<double> pythonRounds(int rounds)
{
    const fs::path script = fs::temp_directory_path() / "hdw-bench-executemany.py";
    if (FILE* out = std::fopen(script.c_str(), "w")) {
        std::fputs(kPythonRounds, out);
        std::fclose(out);
    }
    const std::string command = "python3 '" + script.string() + "' '" + seedFile() + "' " + std::to_string(rounds) +
                                " \"" + kInsert + "\" 2>/dev/null";
    std::vector<double> times;
    if (FILE* in = popen(command.c_str(), "r")) {
        double ms = 0;
        while (std::fscanf(in, "%lf", &ms) == 1) times.push_back(ms);
        pclose(in);
    }
    return times;
}

void BM_StoreListBesideItsAnchors(benchmark::State& state)
{
    constexpr int kBlocks = 8;
    constexpr int kRoundsPerBlock = 5;
    const json list = wallpaperList();
    const auto rows = wallpaperRows();
    ScratchStore ours;
    ScratchStore plain;
    sqlite3* db = nullptr;
    sqlite3_open_v2(plain.path().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    std::vector<double> oursMs, plainMs, pythonMs;
    for (auto _ : state) {
        for (int block = 0; block < kBlocks; ++block) {
            for (int i = 0; i < kRoundsPerBlock; ++i) {
                ours.clear();
                oursMs.push_back(cpuMillisecondsOf([&] { ours.db().insertCategoryImage(list); }));
                sqlite3_exec(db, "DELETE FROM hd_wallpaper_images", nullptr, nullptr, nullptr);
                plainMs.push_back(cpuMillisecondsOf([&] { plainLoop(db, rows); }));
            }
            const auto python = pythonRounds(kRoundsPerBlock);
            pythonMs.insert(pythonMs.end(), python.begin(), python.end());
        }
    }
    sqlite3_close_v2(db);
    ours.expectStored(state);
    if (pythonMs.empty()) state.SkipWithError("no python3 with sqlite3 to measure the anchor");
    const double o = median(oursMs), c = median(plainMs), p = median(pythonMs);
    state.counters["store_ms"] = o;
    state.counters["c_loop_ms"] = c;
    state.counters["python_ms"] = p;
    state.counters["store_per_c_loop"] = c > 0 ? o / c : 0;
    state.counters["store_per_python"] = p > 0 ? o / p : 0;
}
BENCHMARK(BM_StoreListBesideItsAnchors)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
