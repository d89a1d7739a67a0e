// The picture renderer on the real start-up screen at 1280 × 720 (the loading
// bar with title, detail and progress, and the message box, in Chinese): one
// full frame, and an Update of a screen that did not change. Measured beside
// a plain fill of the same frame and stb's PNG encoding of it.

#include <benchmark/benchmark.h>

#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/Screen.h"
#include "splash/CUILoading_Static.h"
#include "splash/CUIMsgBox_Static.h"
#include "splash/SplashScreenBuilder.h"
#include "ui/Frame.h"
#include "ui/PictureRenderer.h"

namespace {

// The start-up screen, built once for all benchmarks.
void ShowStartupScreen() {
    static const bool built = [] {
        platform::Screen::SetSize(1280, 720);
        BuildSplashScreen(nullptr);
        CUILoading_Static* loading = CUILoading_Static::Inst();
        loading->SetVisible(true);
        loading->ShowProgress(true);
        loading->SetTitle("正在检查资源更新，请稍候");
        loading->SetDetail("正在下载资源包 3/10（12.5MB/40.0MB）");
        loading->SetPercent(0.31f);
        CUIMsgBox_Static::Inst()->Show("提示", "网络连接失败，请检查网络设置后重试。", "重试", EM_FormFlag::Combo_OKAndCancel, {}, {});
        return true;
    }();
    benchmark::DoNotOptimize(built);
}

void BM_RenderFullFrame(benchmark::State& state) {
    ShowStartupScreen();
    ui::PictureRenderer renderer;
    ui::Frame frame;
    for (auto _ : state) {
        renderer.Render(frame);
        benchmark::DoNotOptimize(frame.rgba.data());
    }
}

void BM_UpdateUnchanged(benchmark::State& state) {
    ShowStartupScreen();
    ui::PictureRenderer renderer;
    ui::Frame frame;
    renderer.Update(frame);
    for (auto _ : state) benchmark::DoNotOptimize(renderer.Update(frame));
}

// Reference: every pixel of the frame written once.
void BM_ReferencePlainFill(benchmark::State& state) {
    std::vector<std::uint32_t> pixels(1280u * 720u);
    std::uint32_t colour = 0xFF202020u;
    for (auto _ : state) {
        std::fill(pixels.begin(), pixels.end(), ++colour);
        benchmark::DoNotOptimize(pixels.data());
    }
}

// Reference: the frame encoded as PNG by stb, as a screenshot is.
void BM_ReferenceStbPng(benchmark::State& state) {
    ShowStartupScreen();
    ui::PictureRenderer renderer;
    ui::Frame frame;
    renderer.Render(frame);
    for (auto _ : state) {
        std::size_t bytes = 0;
        stbi_write_png_to_func([](void* context, void*, int size) { *static_cast<std::size_t*>(context) += static_cast<std::size_t>(size); },
                               &bytes, frame.width, frame.height, 4, frame.rgba.data(), frame.width * 4);
        benchmark::DoNotOptimize(bytes);
    }
}

}  // namespace

BENCHMARK(BM_RenderFullFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReferencePlainFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReferenceStbPng)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
