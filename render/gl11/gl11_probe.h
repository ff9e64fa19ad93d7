// What the layer's tests and benchmarks may read of its inner workings, in plain types so
// that it can sit beside the force-included gl11.h.
#pragma once

#include <cstdint>

// Draw calls and buffer uploads (vertices or indices) the layer has made since start.
uint64_t gl11_draw_call_count();
uint64_t gl11_buffer_upload_count();
// Texture lookups a fragment made where all the copies of the last gl11_draw_summed_copies
// lie: one a copy, fewer where it read neighbouring rows in pairs, 0 where it drew quad by
// quad.
int gl11_summed_lookup_count();
// Vertices a display list holds (its primitives cut into triangles), 0 for no such list;
// the attributes its vertices set (GL11_PROBE_ bits).
int gl11_list_vertex_count(unsigned int list);
// The distinct vertices a list stores (drawn by index), or all of them past 16-bit indices.
int gl11_list_distinct_vertex_count(unsigned int list);
uint32_t gl11_list_attribute_mask(unsigned int list);
enum : uint32_t {
    GL11_PROBE_NORMAL = 1,
    GL11_PROBE_TEX_COORD = 2,
    GL11_PROBE_COLOR = 4,
};
