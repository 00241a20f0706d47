/* The sprite library: loads sprite bodies into memory that the caller owns, converts them to the
 * screen's pixel format, draws their run-length-coded frames into 16- and 32-bit pixel buffers
 * and textures (plain, zoomed, transparent, lightened, as shadows), tests pixel hits and builds
 * one-frame bodies from raw images. Plain C interface; every call answers 0 or one of the codes
 * below. */
#ifndef VYX_VYX_H
#define VYX_VYX_H

#include <stdint.h>

#if defined(VYX_BUILDING)
#define VYX_API __attribute__((visibility("default")))
#else
#define VYX_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

#define VYX_VERSION 20100

/* Result codes; Vyx_GetErrorString gives their texts. */
#define VYX_OK 0
#define VYX_ERR_DLL 1
#define VYX_ERR_LABEL 2
#define VYX_ERR_NOT_FOUND 3
#define VYX_ERR_NOT_VYX 4
#define VYX_ERR_SPRITE_TYPE 5
#define VYX_ERR_PARAMETERS 6
#define VYX_ERR_MEMORY 7
#define VYX_ERR_VERSION 8
#define VYX_ERR_MMX 9

/* Vyx_GetErrorString never writes more than this many bytes, terminator included. */
#define VYX_ERROR_STRING_MAX 287

/* An x argument that asks for the frame's stored position (bodies with stored positions). */
#define VYX_STORED_POSITION ((int32_t)0x80000000u)

/* Screen pixel format: mode 0 = 5:6:5, 1 = 5:5:5, 2 = 32-bit; then shift and loss per channel. */
typedef struct VyxPixelFormat {
  uint8_t mode;
  uint8_t red_shift;
  uint8_t red_loss;
  uint8_t green_shift;
  uint8_t green_loss;
  uint8_t blue_shift;
  uint8_t blue_loss;
  uint8_t unused;
} VyxPixelFormat;

/* The part of a DirectDraw pixel format that Vyx_InitDX reads, in that structure's layout. */
typedef struct VyxDDPixelFormat {
  uint32_t size;
  uint32_t flags; /* must be exactly VYX_DDPF_RGB */
  uint32_t fourcc;
  uint32_t rgb_bit_count;
  uint32_t red_mask;
  uint32_t green_mask;
  uint32_t blue_mask;
  uint32_t alpha_mask;
} VyxDDPixelFormat;
#define VYX_DDPF_RGB 0x40u

/* Drawing target, filled by the caller: pixel (0, 0), pitch in pixels and the clip rectangle
 * (bottom and right exclusive). Nothing outside the clip rectangle is read or written. The
 * texture entries write the visible part of a frame packed at texel (0, 0): pixels is the
 * texture's first texel, pitch its row length, and the written block is never wider or higher
 * than the clip rectangle. */
typedef struct VyxTarget {
  void* pixels;
  int32_t pitch;
  int32_t top;
  int32_t bottom;
  int32_t left;
  int32_t right;
} VyxTarget;

typedef struct VyxRect {
  int32_t left;
  int32_t top;
  int32_t width;
  int32_t height;
} VyxRect;

typedef struct VyxPoint {
  int32_t x;
  int32_t y;
} VyxPoint;

typedef struct VyxSize {
  int32_t width;
  int32_t height;
} VyxSize;

/* Optional allocator for the lighting and shadow tables and the encoders' buffers; the library
 * never frees what it returns. */
typedef void* (*VyxAllocFunction)(uint32_t size);

/* File callbacks. open answers a handle, 0 on failure. read answers non-zero when it read the
 * block whole, 0 on failure; a count of 0 asks for the whole rest of the file. A callback that
 * answers the number of bytes it read saves the loader from measuring the file by reading it
 * again. */
typedef intptr_t (*VyxOpenCallback)(const char* name, void* user);
typedef uint32_t (*VyxReadCallback)(intptr_t handle, void* buffer, uint32_t count, void* user);
typedef int32_t (*VyxCloseCallback)(intptr_t handle, void* user);

/* Start-up and shut-down. */
VYX_API int32_t Vyx_Init(int32_t version, const VyxPixelFormat* format, VyxAllocFunction alloc);
VYX_API int32_t Vyx_InitGDI(int32_t version, const uint32_t masks[3], VyxAllocFunction alloc);
VYX_API int32_t Vyx_InitDX(int32_t version, const VyxDDPixelFormat* format, VyxAllocFunction alloc);
VYX_API void Vyx_Release(void);
VYX_API int32_t Vyx_FileFonction(VyxOpenCallback open, VyxReadCallback read, VyxCloseCallback close,
                                 void* user);
VYX_API void Spw_FlushComp(void);
VYX_API void Vyx_GetErrorString(int32_t code, char* buffer);

/* Loading and conversions. The body buffer holds at least the file's length minus 8 bytes. */
VYX_API int32_t Vyx_Load(const char* name, void* body);
VYX_API int32_t Spw_Load(const char* name, void* body);
VYX_API void Vyx_Conv32_16(void* body);
VYX_API void Vyx_Conv32_64(void* body);
VYX_API void Vyx_Convpal32(void* body);
VYX_API void Vyx_Convpal16(void* body);
VYX_API void Vyx_TexturePal32(void* body);
VYX_API void Vyx_TexturePal16(void* body);
VYX_API void Vyx_Repal(void* body, const void* source, int32_t count, int32_t red, int32_t green,
                       int32_t blue);
VYX_API void Vyx_SavPal(const void* body, void* destination);
VYX_API void Vyx_RestoPal(void* body, const void* source);
VYX_API void Vyx_OmbrePal(void* body, int32_t level, const void* source);

/* Frame geometry. */
VYX_API uint32_t Vyx_GetNb(const void* body);
VYX_API void Vyx_Gett(const void* body, int32_t frame, VyxSize* size);
VYX_API void Vyx_Getz(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                      int32_t frame, VyxRect* rect);
VYX_API void Vyx_zonetexture(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                             int32_t frame, VyxRect* rect);
VYX_API void Spw_Getz(const void* body, const VyxTarget* target, int32_t group, int32_t frame,
                      VyxRect* rect);
VYX_API void Spw_zonetexture(const void* body, const VyxTarget* target, int32_t group,
                             int32_t frame, VyxRect* rect);
VYX_API void Vyx_Getoff(const void* body, int32_t frame, VyxPoint* hotspot);
VYX_API void Vyx_Modoff(void* body, int32_t x, int32_t y, int32_t frame);
VYX_API void Vyx_Getcoord(const void* body, int32_t frame, VyxPoint* position);

/* Drawing and hit tests. */
VYX_API int32_t Vyx_Aff(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                        int32_t frame);
VYX_API int32_t Vyx_AffZoom(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                            int32_t width, int32_t height, int32_t frame);
VYX_API int32_t Vyx_ZoomCoef(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                             float factor, int32_t frame);
VYX_API int32_t Vyx_AffTexture(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                               int32_t frame);
VYX_API int32_t Spw_Aff(const void* body, const VyxTarget* target, int32_t group, int32_t frame);
VYX_API int32_t Spw_AffTexture(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                               int32_t group, int32_t frame);
VYX_API int32_t Vyx_Collision(const void* body, const VyxPoint* point, int32_t x, int32_t y,
                              int32_t frame);
VYX_API int32_t Spw_Collision(const void* body, const VyxPoint* point, int32_t group,
                              int32_t frame);
VYX_API int32_t Vyx_AffTrs(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                           int32_t frame, int32_t level);
VYX_API int32_t Vyx_AffTrs50(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                             int32_t frame);
VYX_API int32_t Vyx_Alpha(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                          int32_t frame);
VYX_API int32_t Vyx_Ecl(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                        int32_t frame, int32_t red, int32_t green, int32_t blue);
VYX_API int32_t Spw_Ecl(const void* body, const VyxTarget* target, int32_t group, int32_t frame,
                        int32_t red, int32_t green, int32_t blue);
VYX_API int32_t Vyx_Ombre(const void* body, const VyxTarget* target, int32_t x, int32_t y,
                          int32_t frame, int32_t red, int32_t green, int32_t blue);

/* Encoders: the body's length, 0 when no frame can be made, VYX_ERR_MEMORY when a work buffer
 * cannot be allocated. The output buffer must hold VYX_CREAT_BOUND(width, height) bytes; a frame
 * (the alpha bodies' box left after trimming, the other bodies' whole image) wider or higher than
 * 65535 or whose bound passes INT32_MAX is refused. Pixels are in the screen's format (16-bit in
 * modes 0 and 1, 32-bit in mode 2), except for Vyx_CreatBlockPal, whose image is always 32-bit;
 * pitch is in pixels, 0 meaning the width. */
#define VYX_CREAT_BOUND(width, height)         \
  (1048u + 9u * (uint64_t)(uint32_t)(height) + \
   6u * (uint64_t)(uint32_t)(width) * (uint32_t)(height))
VYX_API int32_t Vyx_CreatVyx(const void* colour, const void* mask, void* output, int32_t width,
                             int32_t height, int32_t pitch);
VYX_API int32_t Vyx_CreatBlock(const void* image, void* output, int32_t width, int32_t height,
                               int32_t pitch);
VYX_API int32_t Vyx_CreatAlpha(const void* image, void* output, int32_t width, int32_t height,
                               int32_t pitch);
VYX_API int32_t Vyx_CreatBlockPal(const void* image, void* output, int32_t width, int32_t height,
                                  int32_t pitch);

/* Describe the body loaded or encoded last. */
VYX_API extern uint32_t nbvyx;
VYX_API extern uint8_t vyxpal;
VYX_API extern uint8_t vyxalpha;
VYX_API extern uint8_t vyxcomp;
VYX_API extern uint8_t vyxcol;
VYX_API extern uint8_t vyxombre;
VYX_API extern uint8_t vyxcoord;

#ifdef __cplusplus
}
#endif

#endif /* VYX_VYX_H */
