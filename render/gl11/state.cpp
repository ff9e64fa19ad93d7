// The layer's GL 1.1 state: immediate mode cut into triangles, display lists recorded into
// vertex buffers, the switches ES 2.0 does not have, the attribute stack, texture
// parameters as the program set them, errors and queries.

#include <cstring>

#include "render/gl11/gl11_internal.h"

// ---------------------------------------------------------------------------------------
// Data

Gl11State gl11 = [] {
    // Value-initialised, so a field without an initialiser of its own starts at zero; that leaves
    // recording_list at 0, the value that means no list is being recorded.
    Gl11State s{};
    s.now = Gl11Attributes{};
    // Name 0 is refused by gl11_new_list and is also what gl11_gen_lists returns on failure, so
    // the names handed out start at 1.
    s.next_list = 1;
    s.unpack_alignment = 4;
    s.pack_alignment = 4;
    s.error = GL_NO_ERROR;
    // The order is modelview, projection, texture; the queries at the end of the file index
    // gl11.stacks by the same 0, 1, 2.
    const int capacities[3] = {32, 32, 10};
    for (int i = 0; i < 3; i++) {
        // Depth counts the current matrix too, so it starts at 1 and the top is items[depth - 1].
        s.stacks[i].depth = 1;
        s.stacks[i].capacity = capacities[i];
        // The diagonal of a 4x4 matrix stored flat sits at 0, 5, 10 and 15, the multiples of 5, so
        // this writes the identity.
        for (int k = 0; k < 16; k++) s.stacks[i].items[0].m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
    }
    s.matrix_serial = 1;
    return s;
}();

// ---------------------------------------------------------------------------------------
// Helpers

static Gl11Vertex current_vertex(float x, float y, float z)
{
    Gl11Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.position[2] = z;
    // The current attributes are copied into each vertex as it arrives, so a later colour or
    // normal call changes only the vertices that follow it.
    std::memcpy(v.normal, gl11.now.normal, sizeof v.normal);
    std::memcpy(v.tex_coord, gl11.now.tex_coord, sizeof v.tex_coord);
    std::memcpy(v.color, gl11.now.color, sizeof v.color);
    return v;
}

// Appends the primitive's triangles to out; an incomplete last quad or triangle is dropped,
// as GL 1.1 drops it. Strips alternate their winding back, so every triangle faces the way
// GL's own strip does.
static void cut_into_triangles(GLenum mode, const std::vector<Gl11Vertex>& v,
                               std::vector<Gl11Vertex>* out)
{
    size_t n = v.size();
    switch (mode) {
    case GL_TRIANGLES:
        // Seven vertices give 7 - 7 % 3 = 6, two triangles, and the seventh is left out.
        out->insert(out->end(), v.begin(), v.begin() + static_cast<long>(n - n % 3));
        break;
    case GL_TRIANGLE_STRIP:
        // Vertices 0 1 2 3 become (0, 1, 2) and (2, 1, 3): odd triangles swap their first two
        // corners, and the newest vertex stays last in both. Fewer than three vertices append
        // nothing.
        for (size_t i = 2; i < n; i++) {
            bool even = (i % 2) == 0;
            out->push_back(v[even ? i - 2 : i - 1]);
            out->push_back(v[even ? i - 1 : i - 2]);
            out->push_back(v[i]);
        }
        break;
    case GL_TRIANGLE_FAN:
    case GL11_POLYGON:
        // the first vertex last in each triangle, as Mesa's own decomposition orders them
        for (size_t i = 2; i < n; i++) {
            // Five vertices become (1, 2, 0), (2, 3, 0) and (3, 4, 0); rotating the corners this
            // way leaves the winding as it was.
            out->push_back(v[i - 1]);
            out->push_back(v[i]);
            out->push_back(v[0]);
        }
        break;
    case GL11_QUADS:
        // The test adds to i instead of subtracting from n, because n is unsigned and n - 3 would
        // wrap round for a primitive of fewer than three vertices. Six vertices give one quad.
        for (size_t i = 0; i + 3 < n; i += 4) {
            // Splits the quad along the diagonal from its first to its third corner; both halves
            // keep the quad's winding.
            const size_t order[6] = {i, i + 1, i + 2, i, i + 2, i + 3};
            for (size_t k : order) out->push_back(v[k]);
        }
        break;
    default:
        break;
    }
}

// Records the switch in gl11.now, which gl11_is_enabled and the attribute stack read. Cases that
// break go on to the driver's own glEnable or glDisable; those that return early must not, since
// ES 2.0 would answer them with an error. False means the capability was refused and nothing
// changed.
static bool set_switch(GLenum capability, bool on)
{
    Gl11Attributes& a = gl11.now;
    switch (capability) {
    case GL_BLEND: a.blend = on; break;
    case GL_DEPTH_TEST: a.depth_test = on; break;
    case GL_CULL_FACE: a.cull_face = on; break;
    case GL_TEXTURE_2D: a.texture_2d = on; return true;
    case GL11_TEXTURE_GEN_S: a.gen_s = on; return true;
    case GL11_TEXTURE_GEN_T: a.gen_t = on; return true;
    case GL11_LIGHTING: a.lighting = on; return true;
    case GL11_FOG: a.fog = on; return true;
    case GL11_NORMALIZE: a.normalize = on; return true;
    case GL11_RASTERIZER_DISCARD: a.discard = on; return true;
    default: gl11_set_error(GL_INVALID_ENUM); return false;
    }
    // the three ES 2.0 has itself
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
    return true;
}

// Parameters are kept per texture name, so the result follows gl11.now.bound_texture; fetch it
// again after a bind instead of holding on to it.
static Gl11TextureParams* bound_params()
{
    return &gl11.textures[gl11.now.bound_texture];
}

// ---------------------------------------------------------------------------------------
// Between the layer's sources

void gl11_set_error(GLenum error)
{
    // The first error stays until gl11_get_error reads it; later ones are dropped meanwhile, as GL
    // does with its error flag.
    if (gl11.error == GL_NO_ERROR) gl11.error = error;
}

GLsizei gl11_list_vertex_count(GLuint list)
{
    // Uses find, not the index operator, so that asking about an unknown name does not create a
    // list. Unknown and empty lists both answer 0.
    auto it = gl11.lists.find(list);
    return it == gl11.lists.end() ? 0 : it->second.vertex_count;
}

GLsizei gl11_list_distinct_vertex_count(GLuint list)
{
    auto it = gl11.lists.find(list);
    return it == gl11.lists.end() ? 0 : it->second.distinct_count;
}

uint32_t gl11_list_attribute_mask(GLuint list)
{
    // The bits are the union over all the primitives recorded into the list, so a set bit does not
    // mean that each of them set that attribute.
    auto it = gl11.lists.find(list);
    return it == gl11.lists.end() ? 0 : it->second.attribute_mask;
}

uint64_t gl11_draw_call_count()
{
    return gl11.draw_calls;
}

uint64_t gl11_buffer_upload_count()
{
    return gl11.buffer_uploads;
}

int gl11_summed_lookup_count()
{
    return gl11.summed_lookups;
}

// ---------------------------------------------------------------------------------------
// Immediate mode

void gl11_begin(GLenum mode)
{
    // A nested begin is refused before anything is touched, so the primitive being collected
    // survives it.
    if (gl11.inside_begin) {
        gl11_set_error(GL_INVALID_OPERATION);
        return;
    }
    // These are the modes cut_into_triangles knows; a new one needs a case there and a look at the
    // direct path in gl11_end.
    if (mode != GL_TRIANGLES && mode != GL_TRIANGLE_STRIP && mode != GL_TRIANGLE_FAN &&
        mode != GL11_QUADS && mode != GL11_POLYGON) {
        gl11_set_error(GL_INVALID_ENUM);
        return;
    }
    gl11.inside_begin = true;
    gl11.primitive = mode;
    gl11.primitive_vertices.clear();
    // The attribute calls set their bits outside a begin/end pair as well, so the mask is cleared
    // here and ends up telling only what was set inside the pair. A colour set earlier still
    // reaches the vertices through current_vertex, but without its bit.
    gl11.primitive_mask = 0;
}

void gl11_end()
{
    if (!gl11.inside_begin) {
        gl11_set_error(GL_INVALID_OPERATION);
        return;
    }
    gl11.inside_begin = false;
    // While a list is recorded nothing is drawn. Every primitive is cut to plain triangles, so
    // that strips, fans and quads can follow each other in one vertex array.
    if (gl11.recording_list != 0) {
        cut_into_triangles(gl11.primitive, gl11.primitive_vertices, &gl11.list_vertices);
        gl11.list_mask |= gl11.primitive_mask;
        return;
    }
    // Strips, fans, polygons and a lone quad go to ES 2.0 as they are (a convex polygon is a
    // fan), so the driver sees the shared vertices as the system's GL 1.1 passes them
    const std::vector<Gl11Vertex>& v = gl11.primitive_vertices;
    GLsizei n = static_cast<GLsizei>(v.size());
    GLenum mode = gl11.primitive;
    // A quad's corners in order, read as a fan, give (0, 1, 2) and (0, 2, 3), the same split as
    // the cut. Two or more quads are not one fan, so they take the triangle path below.
    if (mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN || mode == GL11_POLYGON ||
        (mode == GL11_QUADS && n == 4)) {
        // Fewer than three vertices make no triangle, so the pair ends without a draw or an error.
        if (n >= 3)
            gl11_draw_primitive(mode == GL_TRIANGLE_STRIP ? GL_TRIANGLE_STRIP : GL_TRIANGLE_FAN,
                                v.data(), n, gl11.primitive_mask);
        return;
    }
    // Scratch storage kept between calls, so it has to be emptied before each cut. It can stay
    // empty, for example after three vertices of GL11_QUADS, and then nothing is drawn.
    gl11.triangles.clear();
    cut_into_triangles(mode, v, &gl11.triangles);
    if (!gl11.triangles.empty())
        gl11_draw_primitive(GL_TRIANGLES, gl11.triangles.data(),
                            static_cast<GLsizei>(gl11.triangles.size()), gl11.primitive_mask);
}

void gl11_vertex3f(GLfloat x, GLfloat y, GLfloat z)
{
    // A vertex outside a begin/end pair is dropped without an error.
    if (gl11.inside_begin) gl11.primitive_vertices.push_back(current_vertex(x, y, z));
}

void gl11_vertex2f(GLfloat x, GLfloat y)
{
    gl11_vertex3f(x, y, 0.0f);
}

void gl11_vertex2d(GLdouble x, GLdouble y)
{
    gl11_vertex3f(static_cast<float>(x), static_cast<float>(y), 0.0f);
}

void gl11_tex_coord2f(GLfloat s, GLfloat t)
{
    // Sets only the current value; a vertex picks it up when it is issued, so this call has to
    // come before the vertex it is meant for.
    gl11.now.tex_coord[0] = s;
    gl11.now.tex_coord[1] = t;
    gl11.primitive_mask |= GL11_HAS_TEX_COORD;
}

void gl11_normal3f(GLfloat x, GLfloat y, GLfloat z)
{
    gl11.now.normal[0] = x;
    gl11.now.normal[1] = y;
    gl11.now.normal[2] = z;
    gl11.primitive_mask |= GL11_HAS_NORMAL;
}

void gl11_color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    gl11.now.color[0] = r;
    gl11.now.color[1] = g;
    gl11.now.color[2] = b;
    gl11.now.color[3] = a;
    gl11.primitive_mask |= GL11_HAS_COLOR;
}

void gl11_color3f(GLfloat r, GLfloat g, GLfloat b)
{
    gl11_color4f(r, g, b, 1.0f);
}

// ---------------------------------------------------------------------------------------
// Display lists

GLuint gl11_gen_lists(GLsizei range)
{
    // A range of zero returns 0 quietly; only a negative one is an error.
    if (range <= 0) {
        if (range < 0) gl11_set_error(GL_INVALID_VALUE);
        return 0;
    }
    // Names come as one consecutive block: with next_list at 1, a range of 3 returns 1, creates 1,
    // 2 and 3, and leaves next_list at 4. Deleting lists does not move next_list back.
    GLuint first = gl11.next_list;
    gl11.next_list += static_cast<GLuint>(range);
    for (GLuint i = first; i < gl11.next_list; i++) gl11.lists[i] = Gl11List{};
    return first;
}

void gl11_new_list(GLuint list, GLenum mode)
{
    if (list == 0) {
        gl11_set_error(GL_INVALID_VALUE);
        return;
    }
    if (mode != GL11_COMPILE) {
        gl11_set_error(GL_INVALID_ENUM);
        return;
    }
    // Recordings do not nest, and one cannot start halfway through a primitive.
    if (gl11.recording_list != 0 || gl11.inside_begin) {
        gl11_set_error(GL_INVALID_OPERATION);
        return;
    }
    // The stored list is not touched until gl11_end_list, so earlier contents under this name stay
    // callable during the recording. Only vertices with their attributes are recorded; switches
    // and other state calls in between take effect at once.
    gl11.recording_list = list;
    gl11.list_vertices.clear();
    gl11.list_mask = 0;
}

void gl11_end_list()
{
    if (gl11.recording_list == 0 || gl11.inside_begin) {
        gl11_set_error(GL_INVALID_OPERATION);
        return;
    }
    // The index operator creates the entry when the name did not come from gl11_gen_lists.
    Gl11List& list = gl11.lists[gl11.recording_list];
    // Recording a name again replaces its contents, so the old ones are released before the new
    // counts and upload go in.
    gl11_free_list(&list);
    // Counts the corners after cutting: one recorded quad counts as 6, not 4.
    list.vertex_count = static_cast<GLsizei>(gl11.list_vertices.size());
    list.attribute_mask = gl11.list_mask;
    gl11_upload_list(&list, gl11.list_vertices);
    gl11.recording_list = 0;
    gl11.list_vertices.clear();
    gl11.list_vertices.shrink_to_fit(); // a mesh's copy lives on in the buffer only
}

void gl11_call_list(GLuint list)
{
    auto it = gl11.lists.find(list);
    if (it == gl11.lists.end() || it->second.vertex_count == 0) return; // as GL: no error
    gl11_draw_list(it->second);
}

void gl11_delete_lists(GLuint list, GLsizei range)
{
    // Names without a list are skipped, and a zero or negative range does nothing.
    for (GLsizei i = 0; i < range; i++) {
        auto it = gl11.lists.find(list + static_cast<GLuint>(i));
        if (it == gl11.lists.end()) continue;
        gl11_free_list(&it->second);
        gl11.lists.erase(it);
    }
}

// ---------------------------------------------------------------------------------------
// Switches and fixed state

void gl11_enable(GLenum capability)
{
    set_switch(capability, true);
}

void gl11_disable(GLenum capability)
{
    set_switch(capability, false);
}

GLboolean gl11_is_enabled(GLenum capability)
{
    // Answers from the recorded state, since ES 2.0 could answer for only some of these.
    const Gl11Attributes& a = gl11.now;
    switch (capability) {
    case GL_BLEND: return a.blend;
    case GL_DEPTH_TEST: return a.depth_test;
    case GL_CULL_FACE: return a.cull_face;
    case GL_TEXTURE_2D: return a.texture_2d;
    case GL11_TEXTURE_GEN_S: return a.gen_s;
    case GL11_TEXTURE_GEN_T: return a.gen_t;
    case GL11_LIGHTING: return a.lighting;
    case GL11_FOG: return a.fog;
    case GL11_NORMALIZE: return a.normalize;
    case GL11_RASTERIZER_DISCARD: return a.discard;
    default: gl11_set_error(GL_INVALID_ENUM); return GL_FALSE;
    }
}

void gl11_blend_func(GLenum source, GLenum destination)
{
    gl11.now.blend_source = source;
    gl11.now.blend_destination = destination;
    glBlendFunc(source, destination);
}

void gl11_depth_func(GLenum function)
{
    gl11.now.depth_func = function;
    glDepthFunc(function);
}

void gl11_cull_face(GLenum face)
{
    gl11.now.cull_face_mode = face;
    glCullFace(face);
}

void gl11_front_face(GLenum winding)
{
    gl11.now.front_face = winding;
    glFrontFace(winding);
}

void gl11_shade_model(GLenum model)
{
    gl11.now.shade_model = model; // flat shading is not drawn
}

void gl11_viewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    // Refused before anything is recorded, so gl11.now keeps the previous viewport.
    if (width < 0 || height < 0) {
        gl11_set_error(GL_INVALID_VALUE);
        return;
    }
    GLint* v = gl11.now.viewport;
    v[0] = x;
    v[1] = y;
    v[2] = width;
    v[3] = height;
    glViewport(x, y, width, height);
}

void gl11_clear_color(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    float* c = gl11.now.clear_color;
    c[0] = r;
    c[1] = g;
    c[2] = b;
    c[3] = a;
    glClearColor(r, g, b, a);
}

void gl11_clear_depth(GLclampd depth)
{
    // ES 2.0 takes the clear depth as a float only, so the double is narrowed once and the same
    // value is both recorded and sent.
    gl11.now.clear_depth = static_cast<float>(depth);
    glClearDepthf(gl11.now.clear_depth);
}

void gl11_clear(GLbitfield mask)
{
    // Rasterizer discard drops clears as well as drawing, and ES 2.0 has no such switch, so it is
    // checked by hand.
    if (gl11.now.discard) return;
    // Bits other than colour and depth are dropped without an error.
    gl11_clear_buffers(mask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
}

void gl11_finish()
{
    glFinish();
}

void gl11_flush()
{
    glFlush();
}

// ---------------------------------------------------------------------------------------
// Attribute stack

void gl11_push_attrib(GLbitfield mask)
{
    // Sixteen levels fit; the seventeenth push reports an overflow and saves nothing.
    if (gl11.saved_depth >= 16) {
        gl11_set_error(GL11_STACK_OVERFLOW);
        return;
    }
    Gl11SavedAttributes& s = gl11.saved[gl11.saved_depth++];
    s.mask = mask;
    // Everything is saved whatever the mask says; the mask only decides what gl11_pop_attrib puts
    // back.
    s.attributes = gl11.now;
    // Only the texture bound at this moment has its parameters saved; changes to other textures
    // outlive the pop.
    s.bound_params = *bound_params();
}

void gl11_pop_attrib()
{
    if (gl11.saved_depth <= 0) {
        gl11_set_error(GL11_STACK_UNDERFLOW);
        return;
    }
    // The slot stays in the array after the depth drops, so the reference holds until another push
    // reuses it.
    const Gl11SavedAttributes& s = gl11.saved[--gl11.saved_depth];
    const Gl11Attributes& o = s.attributes;
    Gl11Attributes& a = gl11.now;
    GLbitfield m = s.mask;
    if (m & GL11_CURRENT_BIT) {
        std::memcpy(a.color, o.color, sizeof a.color);
        std::memcpy(a.normal, o.normal, sizeof a.normal);
        std::memcpy(a.tex_coord, o.tex_coord, sizeof a.tex_coord);
    }
    // Some switches belong to two groups, and either bit restores them: blend returns with the
    // enable bit or the colour buffer bit, but the blend factors return only with the latter. A
    // new switch has to be added here and in its own group.
    if (m & GL11_ENABLE_BIT) {
        a.blend = o.blend;
        a.depth_test = o.depth_test;
        a.cull_face = o.cull_face;
        a.texture_2d = o.texture_2d;
        a.gen_s = o.gen_s;
        a.gen_t = o.gen_t;
        a.lighting = o.lighting;
        a.fog = o.fog;
        a.normalize = o.normalize;
        a.discard = o.discard;
    }
    if (m & GL11_COLOR_BUFFER_BIT) {
        a.blend = o.blend;
        a.blend_source = o.blend_source;
        a.blend_destination = o.blend_destination;
        std::memcpy(a.clear_color, o.clear_color, sizeof a.clear_color);
    }
    if (m & GL11_DEPTH_BUFFER_BIT) {
        a.depth_test = o.depth_test;
        a.depth_func = o.depth_func;
        a.clear_depth = o.clear_depth;
    }
    if (m & GL11_POLYGON_BIT) {
        a.cull_face = o.cull_face;
        a.cull_face_mode = o.cull_face_mode;
        a.front_face = o.front_face;
    }
    if (m & GL11_VIEWPORT_BIT) std::memcpy(a.viewport, o.viewport, sizeof a.viewport);
    // Restores which matrix stack is selected, not the matrices; those have their own push and
    // pop.
    if (m & GL11_TRANSFORM_BIT) {
        a.matrix_mode = o.matrix_mode;
        a.normalize = o.normalize;
    }
    if (m & GL11_LIGHTING_BIT) {
        a.lighting = o.lighting;
        a.shade_model = o.shade_model;
    }
    if (m & GL11_FOG_BIT) a.fog = o.fog;
    bool texture = (m & GL11_TEXTURE_BIT) != 0;
    if (texture) {
        a.texture_2d = o.texture_2d;
        a.gen_s = o.gen_s;
        a.gen_t = o.gen_t;
        a.gen_mode_s = o.gen_mode_s;
        a.gen_mode_t = o.gen_mode_t;
        a.env_mode = o.env_mode;
        a.bound_texture = o.bound_texture;
        // The parameters go back to the texture that was bound at the push, not to the one bound
        // just before the pop.
        gl11.textures[o.bound_texture] = s.bound_params;
    }
    // Up to here only the layer's own record has changed; the driver follows once all the groups
    // are in place.
    gl11_apply_attributes();
    // Comes after the attributes because GL sets parameters on whichever texture is bound, so the
    // saved binding has to be back first.
    if (texture) gl11_apply_texture_params(s.bound_params);
}

// ---------------------------------------------------------------------------------------
// Texture parameters, environment and generation

void gl11_tex_parameteri(GLenum target, GLenum name, GLint value)
{
    if (target != GL_TEXTURE_2D) {
        gl11_set_error(GL_INVALID_ENUM);
        return;
    }
    Gl11TextureParams* p = bound_params();
    // The record keeps the value as given, GL_CLAMP included; only the copy sent to the driver is
    // translated. An unknown name returns before reaching the driver.
    switch (name) {
    case GL_TEXTURE_MIN_FILTER: p->min_filter = value; break;
    case GL_TEXTURE_MAG_FILTER: p->mag_filter = value; break;
    case GL_TEXTURE_WRAP_S: p->wrap_s = value; break;
    case GL_TEXTURE_WRAP_T: p->wrap_t = value; break;
    default: gl11_set_error(GL_INVALID_ENUM); return;
    }
    // GL_CLAMP draws as GL_CLAMP_TO_EDGE (the border colour is not kept)
    GLint es_value = value == static_cast<GLint>(GL11_CLAMP) ? GL_CLAMP_TO_EDGE : value;
    glTexParameteri(GL_TEXTURE_2D, name, es_value);
}

void gl11_tex_envi(GLenum target, GLenum name, GLint value)
{
    // Only modulate and replace are accepted. ES 2.0 has no texture environment, so the mode is
    // just recorded.
    if (target != GL11_TEXTURE_ENV || name != GL11_TEXTURE_ENV_MODE ||
        (value != static_cast<GLint>(GL11_MODULATE) && value != GL_REPLACE)) {
        gl11_set_error(GL_INVALID_ENUM);
        return;
    }
    gl11.now.env_mode = static_cast<GLenum>(value);
}

void gl11_tex_geni(GLenum coordinate, GLenum name, GLint value)
{
    if ((coordinate != GL11_S && coordinate != GL11_T) || name != GL11_TEXTURE_GEN_MODE ||
        (value != static_cast<GLint>(GL11_SPHERE_MAP) &&
         value != static_cast<GLint>(GL11_OBJECT_LINEAR))) {
        gl11_set_error(GL_INVALID_ENUM);
        return;
    }
    // S and T keep separate modes, and each has its own switch, so setting a mode here does not
    // turn generation on.
    if (coordinate == GL11_S)
        gl11.now.gen_mode_s = static_cast<GLenum>(value);
    else
        gl11.now.gen_mode_t = static_cast<GLenum>(value);
}

void gl11_pixel_storei(GLenum name, GLint value)
{
    // The value is checked before the name, so a call with both wrong reports GL_INVALID_VALUE.
    if (value != 1 && value != 2 && value != 4 && value != 8) {
        gl11_set_error(GL_INVALID_VALUE);
        return;
    }
    if (name == GL_UNPACK_ALIGNMENT)
        gl11.unpack_alignment = value;
    else if (name == GL_PACK_ALIGNMENT)
        gl11.pack_alignment = value;
    else
        gl11_set_error(GL_INVALID_ENUM);
}

// ---------------------------------------------------------------------------------------
// Errors and queries

GLenum gl11_get_error()
{
    // The layer's own error goes out first and is cleared by the read; a driver error waits for
    // the next call.
    GLenum e = gl11.error;
    gl11.error = GL_NO_ERROR;
    if (e != GL_NO_ERROR) return e;
    return glGetError();
}

void gl11_get_floatv(GLenum name, GLfloat* values)
{
    const Gl11Attributes& a = gl11.now;
    switch (name) {
    case GL11_MODELVIEW_MATRIX:
    case GL11_PROJECTION_MATRIX:
    case GL11_TEXTURE_MATRIX: {
        // Relies on the three matrix names being consecutive values in stack order, which turns
        // the difference into index 0, 1 or 2.
        const Gl11MatrixStack& s = gl11.stacks[name - GL11_MODELVIEW_MATRIX];
        std::memcpy(values, s.items[s.depth - 1].m, sizeof(float) * 16);
        return;
    }
    case GL11_CURRENT_COLOR: std::memcpy(values, a.color, sizeof a.color); return;
    case GL_COLOR_CLEAR_VALUE: std::memcpy(values, a.clear_color, sizeof a.clear_color); return;
    default: break;
    }
    // Other names go through the integer query. The zeros matter for an unknown name: the error is
    // set there and the caller receives a single 0.
    GLint ints[4] = {0, 0, 0, 0};
    gl11_get_integerv(name, ints);
    // Only the viewport has four values; writing more than one for the others could overrun the
    // caller's storage.
    int count = name == GL_VIEWPORT ? 4 : 1;
    for (int i = 0; i < count; i++) values[i] = static_cast<float>(ints[i]);
}

void gl11_get_integerv(GLenum name, GLint* values)
{
    const Gl11Attributes& a = gl11.now;
    switch (name) {
    // The caller must have room for four values here; the other names write one.
    case GL_VIEWPORT: std::memcpy(values, a.viewport, sizeof a.viewport); return;
    case GL11_MATRIX_MODE: values[0] = static_cast<GLint>(a.matrix_mode); return;
    case GL11_MODELVIEW_STACK_DEPTH: values[0] = gl11.stacks[0].depth; return;
    case GL11_PROJECTION_STACK_DEPTH: values[0] = gl11.stacks[1].depth; return;
    case GL11_TEXTURE_STACK_DEPTH: values[0] = gl11.stacks[2].depth; return;
    case GL11_TEXTURE_BINDING_2D: values[0] = static_cast<GLint>(a.bound_texture); return;
    case GL11_BLEND_SRC: values[0] = static_cast<GLint>(a.blend_source); return;
    case GL11_BLEND_DST: values[0] = static_cast<GLint>(a.blend_destination); return;
    case GL_DEPTH_FUNC: values[0] = static_cast<GLint>(a.depth_func); return;
    case GL_CULL_FACE_MODE: values[0] = static_cast<GLint>(a.cull_face_mode); return;
    case GL_FRONT_FACE: values[0] = static_cast<GLint>(a.front_face); return;
    case GL_UNPACK_ALIGNMENT: values[0] = gl11.unpack_alignment; return;
    case GL_PACK_ALIGNMENT: values[0] = gl11.pack_alignment; return;
    // A limit of the driver, not state the layer tracks, so the driver is asked.
    case GL_MAX_TEXTURE_SIZE: glGetIntegerv(name, values); return;
    default: gl11_set_error(GL_INVALID_ENUM); return;
    }
}
