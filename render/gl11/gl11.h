// The program's OpenGL 1.1, GLU and GLUT calls on OpenGL ES 2.0 (shaders, vertex buffers,
// uniforms), so that every frame is drawn through the API a browser has (WebGL 1).
//
// Built with -DTIVA_GL_LAYER=ON, this header is force-included (-include) into every source
// of the program; it stands in for <GL/gl.h>, <GL/glu.h> and <GL/freeglut.h>, whose include
// guards it sets, so a GL name the layer does not list fails to compile instead of reaching
// a desktop GL. Each GL and GLU name below is a macro for the layer's own function; the
// program's sources do not change. The layer's sources (render/gl11/*.cpp) call OpenGL ES 2.0
// only and are not force-included.
//
// What is kept of GL 1.1 is what the program uses; each group says what is not. Errors the
// layer finds (stack overflow, glBegin inside glBegin, an enum it does not know) are
// reported through glGetError as GL 1.1 would, before the ES context's own.
//
// Pictures: on Mesa's llvmpipe the layer's frames match the system GL 1.1's to within a
// level or two a channel, with two known differences: GL_CLAMP (below), and the blur, whose
// copies the layer sums before rounding (gl11_draw_summed_copies) where GL rounds each.
#pragma once

#define __gl_h_ 1 // Mesa's <GL/gl.h>
#define __GL_H__ 1
#define __glu_h__ 1 // <GL/glu.h>
#define __GLU_H__ 1
#define TIVA_GL11 1

#include <cstddef>

typedef unsigned int GLenum;
typedef unsigned char GLboolean;
typedef unsigned int GLbitfield;
typedef void GLvoid;
typedef signed char GLbyte;
typedef short GLshort;
typedef int GLint;
typedef unsigned char GLubyte;
typedef unsigned short GLushort;
typedef unsigned int GLuint;
typedef int GLsizei;
typedef float GLfloat;
typedef float GLclampf;
typedef double GLdouble;
typedef double GLclampd;

// ---------------------------------------------------------------------------------------
// Enums: the program's, with GL 1.1's values (a few more serve the queries).

#define GL_FALSE 0
#define GL_TRUE 1
#define GL_NO_ERROR 0
#define GL_ZERO 0
#define GL_ONE 1

// primitives
#define GL_TRIANGLES 0x0004
#define GL_TRIANGLE_STRIP 0x0005
#define GL_TRIANGLE_FAN 0x0006
#define GL_QUADS 0x0007
#define GL_POLYGON 0x0009

// errors
#define GL_INVALID_ENUM 0x0500
#define GL_INVALID_VALUE 0x0501
#define GL_INVALID_OPERATION 0x0502
#define GL_STACK_OVERFLOW 0x0503
#define GL_STACK_UNDERFLOW 0x0504
#define GL_OUT_OF_MEMORY 0x0505

// capabilities
#define GL_CULL_FACE 0x0B44
#define GL_LIGHTING 0x0B50
#define GL_FOG 0x0B60
#define GL_DEPTH_TEST 0x0B71
#define GL_NORMALIZE 0x0BA1
#define GL_BLEND 0x0BE2
#define GL_TEXTURE_GEN_S 0x0C60
#define GL_TEXTURE_GEN_T 0x0C61
#define GL_TEXTURE_2D 0x0DE1
#define GL_RASTERIZER_DISCARD 0x8C89 // GL 3.0's, the one later capability kept (below)

// faces, depth and blend functions
#define GL_CW 0x0900
#define GL_CCW 0x0901
#define GL_FRONT 0x0404
#define GL_BACK 0x0405
#define GL_FRONT_AND_BACK 0x0408
#define GL_NEVER 0x0200
#define GL_LESS 0x0201
#define GL_EQUAL 0x0202
#define GL_LEQUAL 0x0203
#define GL_GREATER 0x0204
#define GL_ALWAYS 0x0207
#define GL_SRC_COLOR 0x0300
#define GL_ONE_MINUS_SRC_COLOR 0x0301
#define GL_SRC_ALPHA 0x0302
#define GL_ONE_MINUS_SRC_ALPHA 0x0303
#define GL_DST_COLOR 0x0306
#define GL_SMOOTH 0x1D01
#define GL_FLAT 0x1D00

// buffers, attribute groups
#define GL_DEPTH_BUFFER_BIT 0x00000100
#define GL_COLOR_BUFFER_BIT 0x00004000
#define GL_CURRENT_BIT 0x00000001
#define GL_POLYGON_BIT 0x00000008
#define GL_LIGHTING_BIT 0x00000040
#define GL_FOG_BIT 0x00000080
#define GL_VIEWPORT_BIT 0x00000800
#define GL_TRANSFORM_BIT 0x00001000
#define GL_ENABLE_BIT 0x00002000
#define GL_TEXTURE_BIT 0x00040000
#define GL_ALL_ATTRIB_BITS 0xFFFFFFFF

// matrices
#define GL_MODELVIEW 0x1700
#define GL_PROJECTION 0x1701
#define GL_TEXTURE 0x1702

// textures
#define GL_UNSIGNED_BYTE 0x1401
#define GL_ALPHA 0x1906
#define GL_RGB 0x1907
#define GL_RGBA 0x1908
#define GL_LUMINANCE 0x1909
#define GL_NEAREST 0x2600
#define GL_LINEAR 0x2601
#define GL_TEXTURE_MAG_FILTER 0x2800
#define GL_TEXTURE_MIN_FILTER 0x2801
#define GL_TEXTURE_WRAP_S 0x2802
#define GL_TEXTURE_WRAP_T 0x2803
#define GL_CLAMP 0x2900
#define GL_REPEAT 0x2901
#define GL_CLAMP_TO_EDGE 0x812F
#define GL_TEXTURE_ENV 0x2300
#define GL_TEXTURE_ENV_MODE 0x2200
#define GL_MODULATE 0x2100
#define GL_REPLACE 0x1E01
#define GL_S 0x2000
#define GL_T 0x2001
#define GL_TEXTURE_GEN_MODE 0x2500
#define GL_OBJECT_LINEAR 0x2401
#define GL_SPHERE_MAP 0x2402
#define GL_UNPACK_ALIGNMENT 0x0CF5
#define GL_PACK_ALIGNMENT 0x0D05

// display lists
#define GL_COMPILE 0x1300

// queries
#define GL_VENDOR 0x1F00
#define GL_RENDERER 0x1F01
#define GL_VERSION 0x1F02
#define GL_MAX_TEXTURE_SIZE 0x0D33
#define GL_VIEWPORT 0x0BA2
#define GL_MATRIX_MODE 0x0BA0
#define GL_MODELVIEW_STACK_DEPTH 0x0BA3
#define GL_PROJECTION_STACK_DEPTH 0x0BA4
#define GL_TEXTURE_STACK_DEPTH 0x0BA5
#define GL_MODELVIEW_MATRIX 0x0BA6
#define GL_PROJECTION_MATRIX 0x0BA7
#define GL_TEXTURE_MATRIX 0x0BA8
#define GL_CURRENT_COLOR 0x0B00
#define GL_TEXTURE_BINDING_2D 0x8069
#define GL_BLEND_SRC 0x0BE1
#define GL_BLEND_DST 0x0BE0
#define GL_DEPTH_FUNC 0x0B74
#define GL_CULL_FACE_MODE 0x0B45
#define GL_FRONT_FACE 0x0B46

// ---------------------------------------------------------------------------------------
// Immediate mode. Kept: GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_QUADS and
// GL_POLYGON (strips and fans go to ES 2.0 as they are, a polygon or a lone quad as a fan
// from its first vertex, which is exact for the convex polygons GL 1.1 defines, more quads
// cut into triangles); per-vertex position, texture coordinate, normal and colour (a colour
// set only before glBegin is one value for the primitive, a uniform). glEnd sends the
// primitive in one draw call.
// Not kept: points and lines, edge flags, glVertex4*, double-precision positions beyond
// float (glVertex2d rounds to float as Mesa does).
#define glBegin gl11_begin
#define glEnd gl11_end
#define glVertex2f gl11_vertex2f
#define glVertex2d gl11_vertex2d
#define glVertex3f gl11_vertex3f
#define glTexCoord2f gl11_tex_coord2f
#define glNormal3f gl11_normal3f
#define glColor3f gl11_color3f
#define glColor4f gl11_color4f
void gl11_begin(GLenum mode);
void gl11_end();
void gl11_vertex2f(GLfloat x, GLfloat y);
void gl11_vertex2d(GLdouble x, GLdouble y);
void gl11_vertex3f(GLfloat x, GLfloat y, GLfloat z);
void gl11_tex_coord2f(GLfloat s, GLfloat t);
void gl11_normal3f(GLfloat x, GLfloat y, GLfloat z);
void gl11_color3f(GLfloat r, GLfloat g, GLfloat b);
void gl11_color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a);

// The one call beyond GL 1.1, for the blur: copies of the unit square (0..1 in x and y, z
// 0, texture coordinates its corners') at (j step_x, j step_y) for j = first ..
// first + copies - 1, added up. Under glBlendFunc(GL_ONE, GL_ONE) that is the picture of
// the quads drawn one by one, but for rounding where they overlap, which GL does after every
// quad and this once: where all the copies lie, one quad sums them in its fragment shader,
// so a software GL reads the frame and blends once, not once per copy; where the copies lie
// within a texel or two of each other and the texture is read linearly, it reads the texel
// rows they share in pairs, one lookup a pair. With texturing in GL_MODULATE, no coordinate
// generation, an affine texture matrix, copies moved along one axis by less than the square
// in all, and up to 16 of them; otherwise quad by quad.
#define TIVA_GL11_SUMMED_COPIES 1
void gl11_draw_summed_copies(GLint first, GLint copies, GLfloat step_x, GLfloat step_y);

// ---------------------------------------------------------------------------------------
// Display lists. Kept: GL_COMPILE of geometry: every glBegin..glEnd inside glNewList goes
// into one vertex buffer, each distinct vertex once, and an index buffer of 16-bit indices
// (past 65536 distinct vertices, every corner is stored and no index buffer made), both
// made once at glEndList; glCallList draws it with one call under the state current at
// the call. Attributes the list never set (a mesh without texture
// coordinates, the colour) come from the current values at glCallList.
// Not kept: GL_COMPILE_AND_EXECUTE, nested lists, glCallLists, and state calls inside a
// list, which take effect at once instead of being recorded; after glCallList the current
// normal and texture coordinate are not the list's last.
#define glGenLists gl11_gen_lists
#define glNewList gl11_new_list
#define glEndList gl11_end_list
#define glCallList gl11_call_list
#define glDeleteLists gl11_delete_lists
GLuint gl11_gen_lists(GLsizei range);
void gl11_new_list(GLuint list, GLenum mode);
void gl11_end_list();
void gl11_call_list(GLuint list);
void gl11_delete_lists(GLuint list, GLsizei range);

// ---------------------------------------------------------------------------------------
// Matrices: the modelview (32 deep), projection (32) and texture (10) stacks, as Mesa's,
// in float. Kept: everything below; GL_STACK_OVERFLOW / GL_STACK_UNDERFLOW leave the stack
// as it was. The texture matrix applies to (s, t, 0, 1), divided by q per fragment.
#define glMatrixMode gl11_matrix_mode
#define glLoadIdentity gl11_load_identity
#define glPushMatrix gl11_push_matrix
#define glPopMatrix gl11_pop_matrix
#define glRotatef gl11_rotatef
#define glScalef gl11_scalef
#define glTranslatef gl11_translatef
#define glOrtho gl11_ortho
#define glMultMatrixf gl11_mult_matrixf
#define glLoadMatrixf gl11_load_matrixf
void gl11_matrix_mode(GLenum mode);
void gl11_load_identity();
void gl11_push_matrix();
void gl11_pop_matrix();
void gl11_rotatef(GLfloat angle_degrees, GLfloat x, GLfloat y, GLfloat z);
void gl11_scalef(GLfloat x, GLfloat y, GLfloat z);
void gl11_translatef(GLfloat x, GLfloat y, GLfloat z);
void gl11_ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_plane,
                GLdouble far_plane);
void gl11_mult_matrixf(const GLfloat* m);
void gl11_load_matrixf(const GLfloat* m);

// GLU: computed in double, multiplied onto the current matrix in float, as libGLU does.
#define gluPerspective gl11_glu_perspective
#define gluOrtho2D gl11_glu_ortho2d
#define gluLookAt gl11_glu_look_at
void gl11_glu_perspective(GLdouble fovy_degrees, GLdouble aspect, GLdouble near_plane,
                          GLdouble far_plane);
void gl11_glu_ortho2d(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top);
void gl11_glu_look_at(GLdouble eye_x, GLdouble eye_y, GLdouble eye_z, GLdouble at_x,
                      GLdouble at_y, GLdouble at_z, GLdouble up_x, GLdouble up_y, GLdouble up_z);

// ---------------------------------------------------------------------------------------
// Attribute stack (16 deep, as Mesa's). Kept, each restored only when its group is in the
// mask: GL_CURRENT_BIT (colour, normal, texture coordinate), GL_ENABLE_BIT (every
// capability above), GL_COLOR_BUFFER_BIT (blending and its function, clear colour),
// GL_DEPTH_BUFFER_BIT (depth test, function, clear depth), GL_POLYGON_BIT (culling, cull
// face, front face), GL_VIEWPORT_BIT, GL_TRANSFORM_BIT (matrix mode, normalize),
// GL_TEXTURE_BIT (texturing and generation switches, generation modes, environment mode, the
// 2D binding and the bound texture's filters and wraps), GL_LIGHTING_BIT (lighting switch,
// shade model), GL_FOG_BIT (fog switch). Other groups have no state here.
#define glPushAttrib gl11_push_attrib
#define glPopAttrib gl11_pop_attrib
void gl11_push_attrib(GLbitfield mask);
void gl11_pop_attrib();

// ---------------------------------------------------------------------------------------
// State. Kept: blend (any ES 2.0 factor pair), depth test and function, culling, cull face
// and front face, viewport, clear colour / depth, glClear of colour and depth, glFinish.
// GL_TEXTURE_2D, GL_TEXTURE_GEN_S/T, GL_NORMALIZE, GL_LIGHTING and GL_FOG are the layer's
// own switches: lighting and fog are remembered and queried but never drawn (the program
// only switches them off); normals are always normalised for the sphere map, which GL 1.1
// does too with GL_NORMALIZE on (the program's case). glShadeModel keeps GL_SMOOTH only.
// GL_RASTERIZER_DISCARD skips draws, clears and copies (tiva-capture's catching up asks for
// it when glGetString(GL_VERSION) starts with 3 or more, which the layer's does).
#define glEnable gl11_enable
#define glDisable gl11_disable
#define glIsEnabled gl11_is_enabled
#define glBlendFunc gl11_blend_func
#define glDepthFunc gl11_depth_func
#define glCullFace gl11_cull_face
#define glFrontFace gl11_front_face
#define glShadeModel gl11_shade_model
#define glViewport gl11_viewport
#define glClearColor gl11_clear_color
#define glClearDepth gl11_clear_depth
#define glClear gl11_clear
#define glFinish gl11_finish
#define glFlush gl11_flush
void gl11_enable(GLenum capability);
void gl11_disable(GLenum capability);
GLboolean gl11_is_enabled(GLenum capability);
void gl11_blend_func(GLenum source, GLenum destination);
void gl11_depth_func(GLenum function);
void gl11_cull_face(GLenum face);
void gl11_front_face(GLenum winding);
void gl11_shade_model(GLenum model);
void gl11_viewport(GLint x, GLint y, GLsizei width, GLsizei height);
void gl11_clear_color(GLclampf r, GLclampf g, GLclampf b, GLclampf a);
void gl11_clear_depth(GLclampd depth);
void gl11_clear(GLbitfield mask);
void gl11_finish();
void gl11_flush();

// ---------------------------------------------------------------------------------------
// Textures (2D, one unit, no mipmaps). Kept: names, binding, GL_NEAREST / GL_LINEAR filters,
// GL_REPEAT, GL_CLAMP_TO_EDGE and GL_CLAMP wraps; GL_CLAMP is drawn as GL_CLAMP_TO_EDGE,
// which differs from GL 1.1 only where linear filtering reaches past the edge: GL 1.1 blends
// in the border colour (black) there, half a texel wide. glTexImage2D with an internal
// format of GL_RGB or GL_RGBA from GL_RGB or GL_RGBA unsigned bytes, with any unpack
// alignment: RGB data under an RGBA internal format gets alpha 1, as GL 1.1 gives it. The
// environment modes GL_MODULATE and GL_REPLACE; coordinate generation GL_SPHERE_MAP and
// GL_OBJECT_LINEAR (the default planes s = x, t = y), for s and t together.
// glCopyTexImage2D / glCopyTexSubImage2D from the back buffer (formats GL_RGB, GL_RGBA).
// Not kept: borders, GL_DECAL / GL_BLEND environments, eye-linear generation, other planes,
// proxy textures, formats other than RGB and RGBA.
#define glGenTextures gl11_gen_textures
#define glDeleteTextures gl11_delete_textures
#define glBindTexture gl11_bind_texture
#define glTexParameteri gl11_tex_parameteri
#define glTexEnvi gl11_tex_envi
#define glTexGeni gl11_tex_geni
#define glTexImage2D gl11_tex_image_2d
#define glCopyTexImage2D gl11_copy_tex_image_2d
#define glCopyTexSubImage2D gl11_copy_tex_sub_image_2d
#define glPixelStorei gl11_pixel_storei
void gl11_gen_textures(GLsizei n, GLuint* names);
void gl11_delete_textures(GLsizei n, const GLuint* names);
void gl11_bind_texture(GLenum target, GLuint name);
void gl11_tex_parameteri(GLenum target, GLenum name, GLint value);
void gl11_tex_envi(GLenum target, GLenum name, GLint value);
void gl11_tex_geni(GLenum coordinate, GLenum name, GLint value);
void gl11_tex_image_2d(GLenum target, GLint level, GLint internal_format, GLsizei width,
                       GLsizei height, GLint border, GLenum format, GLenum type,
                       const GLvoid* pixels);
void gl11_copy_tex_image_2d(GLenum target, GLint level, GLenum internal_format, GLint x, GLint y,
                            GLsizei width, GLsizei height, GLint border);
void gl11_copy_tex_sub_image_2d(GLenum target, GLint level, GLint x_offset, GLint y_offset,
                                GLint x, GLint y, GLsizei width, GLsizei height);
void gl11_pixel_storei(GLenum name, GLint value);

// ---------------------------------------------------------------------------------------
// Read-back and queries. glReadPixels of GL_RGB or GL_RGBA unsigned bytes with any pack
// alignment (read as RGBA, which ES 2.0 always allows); glReadBuffer accepts GL_BACK only,
// where ES 2.0 reads anyway. glGetIntegerv / glGetFloatv answer the query enums above;
// glGetString gives the layer's own version ("3.0 ..."; see GL_RASTERIZER_DISCARD) and
// passes GL_VENDOR and GL_RENDERER through.
#define glReadPixels gl11_read_pixels
#define glReadBuffer gl11_read_buffer
#define glGetError gl11_get_error
#define glGetIntegerv gl11_get_integerv
#define glGetFloatv gl11_get_floatv
#define glGetString gl11_get_string
void gl11_read_pixels(GLint x, GLint y, GLsizei width, GLsizei height, GLenum format, GLenum type,
                      GLvoid* pixels);
void gl11_read_buffer(GLenum buffer);
GLenum gl11_get_error();
void gl11_get_integerv(GLenum name, GLint* values);
void gl11_get_floatv(GLenum name, GLfloat* values);
const GLubyte* gl11_get_string(GLenum name);

// ---------------------------------------------------------------------------------------
// The window: the GLUT calls, in glut11.h.

#include "glut11.h"
