// Renders the badge as the user sees it, for a look by eye: the tray icon (the application's
// logo at 32 and 48 pixels) with the counts 1, 9 and 12 ("9+"), and the task-bar overlay for
// the same counts. Writes each image as a PNG and one sheet of them all, enlarged four times
// without smoothing, on a light and on a dark panel colour.
//
//   badge-preview OUT_DIR
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "attention/badge_renderer.h"
#include "pages/assets.h"
#include "shells/linux/gobject_ptr.h"
#include "shells/linux/icon.h"

using namespace orvanta;
using orvanta::linux_shell::GObjectPtr;

namespace {

constexpr std::uint32_t counts[] = {1, 9, 12};
constexpr int zoom = 4;
constexpr int gap = 8;

std::optional<RgbaImage> logo_at(int size) {
  auto logo = pages::asset("/logo.png");
  if (!logo) return std::nullopt;
  GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!gdk_pixbuf_loader_write(loader.get(), logo->bytes.data(), logo->bytes.size(), nullptr) ||
      !gdk_pixbuf_loader_close(loader.get(), nullptr)) {
    return std::nullopt;
  }
  GObjectPtr<GdkPixbuf> scaled(gdk_pixbuf_scale_simple(gdk_pixbuf_loader_get_pixbuf(loader.get()),
                                                       size, size, GDK_INTERP_HYPER));
  RgbaImage image{static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(size),
                  std::vector<std::uint8_t>(static_cast<std::size_t>(size) * size * 4)};
  for (int y = 0; y < size; ++y) {
    std::memcpy(&image.pixels[static_cast<std::size_t>(y) * size * 4],
                gdk_pixbuf_get_pixels(scaled.get()) + y * gdk_pixbuf_get_rowstride(scaled.get()),
                static_cast<std::size_t>(size) * 4);
  }
  return image;
}

// The same geometry as the tray badge: radius 0.34 x width, touching the right and bottom.
RgbaImage tray_icon(RgbaImage icon, std::uint32_t count) {
  const float r = 0.34f * static_cast<float>(icon.width);
  draw_badge(icon.pixels, icon.width, static_cast<float>(icon.width) - r,
             static_cast<float>(icon.height) - r, r, badge_text(count));
  return icon;
}

RgbaImage overlay(std::uint32_t count) {
  RgbaImage image{32, 32, std::vector<std::uint8_t>(32 * 32 * 4, 0)};
  draw_badge(image.pixels, 32, 16, 16, 16, badge_text(count));
  return image;
}

bool save(const RgbaImage& image, const std::filesystem::path& path) {
  auto pixbuf = linux_shell::pixbuf_from_rgba(image);
  return pixbuf && gdk_pixbuf_save(pixbuf.get(), path.c_str(), "png", nullptr, nullptr);
}

// Copies `image`, enlarged `zoom` times, onto `sheet` at (x, y), blended over its colour.
void paste(RgbaImage& sheet, const RgbaImage& image, int x0, int y0) {
  for (std::uint32_t y = 0; y < image.height * zoom; ++y) {
    for (std::uint32_t x = 0; x < image.width * zoom; ++x) {
      const std::uint8_t* s = &image.pixels[4 * ((y / zoom) * image.width + x / zoom)];
      std::uint8_t* d = &sheet.pixels[4 * ((y0 + y) * sheet.width + x0 + x)];
      for (int c = 0; c < 3; ++c)
        d[c] = static_cast<std::uint8_t>((s[c] * s[3] + d[c] * (255 - s[3])) / 255);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: badge-preview OUT_DIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::filesystem::create_directories(out);

  std::vector<std::vector<RgbaImage>> rows;
  for (int size : {32, 48}) {
    auto icon = logo_at(size);
    if (!icon) {
      std::fprintf(stderr, "badge-preview: cannot load the logo\n");
      return 1;
    }
    std::vector<RgbaImage> row{*icon};
    for (auto count : counts) {
      row.push_back(tray_icon(*icon, count));
      save(row.back(),
           out / ("tray-" + std::to_string(size) + "-" + std::to_string(count) + ".png"));
    }
    rows.push_back(std::move(row));
  }
  std::vector<RgbaImage> overlays;
  for (auto count : counts) {
    overlays.push_back(overlay(count));
    save(overlays.back(), out / ("overlay-" + std::to_string(count) + ".png"));
  }
  rows.push_back(std::move(overlays));

  // Columns: the plain icon, then 1, 9 and "9+"; rows: tray 32, tray 48, overlay. The left
  // half of the sheet is a light panel, the right half a dark one.
  const int cell = 48 * zoom + gap;
  const int half = 4 * cell + gap;
  RgbaImage sheet{
      static_cast<std::uint32_t>(2 * half), static_cast<std::uint32_t>(3 * cell + gap), {}};
  sheet.pixels.resize(std::size_t{sheet.width} * sheet.height * 4);
  for (std::uint32_t y = 0; y < sheet.height; ++y) {
    for (std::uint32_t x = 0; x < sheet.width; ++x) {
      std::uint8_t* p = &sheet.pixels[4 * (y * sheet.width + x)];
      const std::uint8_t shade = x < static_cast<std::uint32_t>(half) ? 236 : 40;
      p[0] = p[1] = p[2] = shade;
      p[3] = 255;
    }
  }
  for (int side = 0; side < 2; ++side) {
    for (std::size_t r = 0; r < rows.size(); ++r) {
      const int first_column = rows[r].size() == 3 ? 1 : 0;  // overlays have no plain icon
      for (std::size_t c = 0; c < rows[r].size(); ++c) {
        paste(sheet, rows[r][c], side * half + gap + (first_column + static_cast<int>(c)) * cell,
              gap + static_cast<int>(r) * cell);
      }
    }
  }
  if (!save(sheet, out / "sheet.png")) return 1;
  std::printf("%s\n", (out / "sheet.png").c_str());
  return 0;
}
