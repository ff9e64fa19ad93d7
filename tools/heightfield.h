// Height fields of the six relief meshes, shared by the mesh generator and the picture
// generator, so that the map pictures are coloured from the very relief they are laid on.
#pragma once

enum ReliefId {
    RELIEF_BUMP1,
    RELIEF_FYLODEM,
    RELIEF_QUENDEM,
    RELIEF_DAKELDEM,
    RELIEF_VEMSIDEM,
    RELIEF_ZUBODEM,
    RELIEF_COUNT,
};

// Tag of a relief as the program names its mesh ("bump1", "fylodem", ...).
const char* relief_tag(int relief);

// Depth of the relief at (x, z), both in 0..128 (the mesh's lattice spans 1..126 and
// 2..127): 0 is the top (height 0), 1 the deepest point (height -51, or -76.5 for fylodem).
// Deterministic and continuous; the mesh generator quantises it to 256 steps.
float relief_depth(int relief, float x, float z);
