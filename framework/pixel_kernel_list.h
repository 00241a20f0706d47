// The pixel kernels, one declaration each. No include guard: framework/pixel_kernels.h reads
// this list once for the kernels in use and once for the plain ones.

// The enlargers. rows: source rows to use.
void ScaleVideoFrame555To800(const void* source, void* destination, std::uint32_t rows,
                             std::int32_t pitch);
void ScaleVideoFrame565To800(const void* source, void* destination, std::uint32_t rows,
                             std::int32_t pitch);  // 24-bit source
void ScaleVideoFrame32To800(const void* source, void* destination, std::uint32_t rows,
                            std::int32_t pitch);  // 24-bit source
void ScaleVideoFrame555To1024(const void* source, void* destination, std::uint32_t rows,
                              std::int32_t pitch);
void ScaleVideoFrame565To1024(const void* source, void* destination, std::uint32_t rows,
                              std::int32_t pitch);
void ScaleVideoFrame32To1024(const void* source, void* destination, std::uint32_t rows,
                             std::int32_t pitch);
void ScaleVideoFrame565To800From565(const void* source, void* destination, std::uint32_t rows,
                                    std::int32_t pitch);
void ScaleVideoFrame32To800From32(const void* source, void* destination, std::uint32_t rows,
                                  std::int32_t pitch);

// destination = destination + factor * (source - destination) / 256 on every byte (16-bit
// layouts: on channels widened to 8 bits, then narrowed to 5 bits each). The factor is the low
// 16 bits of its argument; above 256 it counts as 256.
void CrossFade32(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                 std::uint32_t rows, std::int32_t pitch);
void CrossFade565(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                  std::uint32_t rows, std::int32_t pitch);
void CrossFade555(const void* source, void* destination, std::uint32_t factor, std::uint32_t width,
                  std::uint32_t rows, std::int32_t pitch);
// The same with the source pixel's fourth byte as the factor; a 32-bit destination's fourth
// byte becomes factor * factor / 256.
void AlphaBlend32(const void* source, void* destination, std::uint32_t width, std::uint32_t rows,
                  std::int32_t pitch);
void AlphaBlend32To565(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch);
// An ordered dither (4 x 4 offsets, the row chosen by the rows still to do) before the channels
// keep their top bits.
void ConvertRgb32To555(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch);
void ConvertRgb32To565(const void* source, void* destination, std::uint32_t width,
                       std::uint32_t rows, std::int32_t pitch);
