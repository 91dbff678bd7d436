// Storing and reading back a 1,000-wallpaper list. One iteration is one list of 1,000 rows, so the
// CPU column is the CPU time per 1,000 rows.
//
// BM_StoreListWriteOnly is the figure to hold against Python's sqlite3 inserting the same 1,000 rows
// with executemany in one transaction into a copy of the seed; BM_StoreListPreparedPerRow is the
// store's earlier way (the INSERT prepared again for every row), kept beside it for comparison.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "catalogue/RUVuzivezivDB.h"
#include "platform/foundation/Bundle.h"

namespace fs = std::filesystem;

namespace {

constexpr int kWallpapers = 1000;
constexpr const char* kInsert =
    "INSERT INTO hd_wallpaper_images (id, small_link, large_link, category_id) VALUES (?, ?, ?, ?) "
    "ON CONFLICT (id, category_id) DO NOTHING";

json wallpaperList()
{
    json list = json::array();
    for (int i = 1; i <= kWallpapers; ++i) {
        const std::string id = std::to_string(i);
        list.push_back({{"id", id},
                        {"small_link", "https://img.example/thumb/" + id + ".jpg"},
                        {"large_link", "https://img.example/full/" + id + ".jpg"},
                        {"category_id", "5"},
                        {"no_of_View", "12"},
                        {"no_of_download", "3"}});
    }
    return list;
}

// A fresh copy of the bundle's seed store.
class ScratchStore {
public:
    ScratchStore()
    {
        std::string pattern = (fs::temp_directory_path() / "hdw-bench-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        fs::copy_file(platform::Bundle::main().pathForResource("RUVuziveziv", "sqlite").value_or(""),
                      dir_ / "RUVuziveziv.sqlite");
        store_ = std::make_unique<RUVuzivezivDB>((dir_ / "RUVuziveziv.sqlite").string());
    }
    ~ScratchStore()
    {
        store_.reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    RUVuzivezivDB& db() { return *store_; }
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

}  // namespace
