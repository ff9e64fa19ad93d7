// The modelview, projection and texture matrix stacks and the three GLU functions, in
// float as Mesa keeps them (GLU computes in double and hands over floats).

#include <cmath>
#include <cstring>

#include "render/gl11/gl11_internal.h"

// ---------------------------------------------------------------------------------------
// Helpers

static const Gl11Matrix identity = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};

// The callers compute in double and round once here, so each element loses precision only when the
// finished matrix is stored.
static Gl11Matrix from_doubles(const double d[16])
{
    Gl11Matrix m;
    for (int i = 0; i < 16; i++) m.m[i] = static_cast<float>(d[i]);
    return m;
}

// Multiplies on the right, top = top * right, so the newest transform reaches a vertex first. The
// serial must change with the matrix, or draws would keep using the one already sent.
static void multiply_current(const Gl11Matrix& right)
{
    Gl11MatrixStack* stack = gl11_current_stack();
    Gl11Matrix& top = stack->items[stack->depth - 1];
    top = gl11_multiply(top, right);
    gl11.matrix_serial++;
}

// ---------------------------------------------------------------------------------------
// Between the layer's sources

Gl11Matrix gl11_multiply(const Gl11Matrix& a, const Gl11Matrix& b)
{
    // The product is built in a local, so the caller may assign it over one of the operands, as
    // multiply_current does.
    Gl11Matrix r;
    for (int column = 0; column < 4; column++)
        for (int row = 0; row < 4; row++) {
            float sum = 0.0f;
            // Element (row, column) sits at column * 4 + row. With a scaling by 2 and b
            // translating x by 3, r.m[12] is 2 * 3 = 6: the translation is itself scaled.
            for (int k = 0; k < 4; k++) sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            r.m[column * 4 + row] = sum;
        }
    return r;
}

Gl11MatrixStack* gl11_current_stack()
{
    switch (gl11.now.matrix_mode) {
    case GL11_PROJECTION: return &gl11.stacks[1];
    case GL11_TEXTURE: return &gl11.stacks[2];
    default: return &gl11.stacks[0];
    }
}

void gl11_normal_matrix(const Gl11Matrix& m, float out[9])
{
    // cofactors of the upper 3x3 are the inverse transpose up to the determinant's scale,
    // which the shader's normalisation removes; the sign is kept for mirrored matrices
    const float* c = m.m;
    // aRC is row R, column C, hence the steps of 4; the translation in c[12] to c[14] is left out,
    // as normals are directions.
    float a00 = c[0], a01 = c[4], a02 = c[8];
    float a10 = c[1], a11 = c[5], a12 = c[9];
    float a20 = c[2], a21 = c[6], a22 = c[10];
    float cof[9] = {
        a11 * a22 - a12 * a21, a12 * a20 - a10 * a22, a10 * a21 - a11 * a20,
        a02 * a21 - a01 * a22, a00 * a22 - a02 * a20, a01 * a20 - a00 * a21,
        a01 * a12 - a02 * a11, a02 * a10 - a00 * a12, a00 * a11 - a01 * a10,
    };
    // Scaling x by -1 gives cofactors diag(1, -1, -1) and det -1, so s turns them into diag(-1, 1,
    // 1), the true inverse transpose. Nothing is divided by det, so a singular matrix yields no
    // infinities.
    float det = a00 * cof[0] + a01 * cof[1] + a02 * cof[2];
    float s = det < 0.0f ? -1.0f : 1.0f;
    // out is column-major: column j holds cofactor row j
    for (int row = 0; row < 3; row++)
        for (int column = 0; column < 3; column++) out[column * 3 + row] = s * cof[row * 3 + column];
}

// ---------------------------------------------------------------------------------------
// GL 1.1

void gl11_matrix_mode(GLenum mode)
{
    // A rejected mode leaves the old one in place, so gl11_current_stack's default case means
    // modelview.
    if (mode != GL11_MODELVIEW && mode != GL11_PROJECTION && mode != GL11_TEXTURE) {
        gl11_set_error(GL_INVALID_ENUM);
        return;
    }
    gl11.now.matrix_mode = mode;
}

void gl11_load_identity()
{
    Gl11MatrixStack* stack = gl11_current_stack();
    stack->items[stack->depth - 1] = identity;
    gl11.matrix_serial++;
}

void gl11_load_matrixf(const GLfloat* m)
{
    Gl11MatrixStack* stack = gl11_current_stack();
    std::memcpy(stack->items[stack->depth - 1].m, m, sizeof(float) * 16);
    gl11.matrix_serial++;
}

void gl11_mult_matrixf(const GLfloat* m)
{
    Gl11Matrix right;
    std::memcpy(right.m, m, sizeof right.m);
    multiply_current(right);
}

void gl11_push_matrix()
{
    Gl11MatrixStack* stack = gl11_current_stack();
    // Depth may equal capacity but not pass it; a push on a full stack changes nothing except the
    // error.
    if (stack->depth >= stack->capacity) {
        gl11_set_error(GL11_STACK_OVERFLOW);
        return;
    }
    stack->items[stack->depth] = stack->items[stack->depth - 1];
    // The new top equals the old one, so the serial stays and draws need not send the matrix
    // again.
    stack->depth++;
}

void gl11_pop_matrix()
{
    Gl11MatrixStack* stack = gl11_current_stack();
    // The bottom entry is never popped: items[depth - 1] must exist for every other function here.
    if (stack->depth <= 1) {
        gl11_set_error(GL11_STACK_UNDERFLOW);
        return;
    }
    stack->depth--;
    gl11.matrix_serial++;
}

// The rotation as GL 1.1 defines it, about the normalised axis; a zero axis changes nothing.
void gl11_rotatef(GLfloat angle_degrees, GLfloat x, GLfloat y, GLfloat z)
{
    // Squaring in double keeps large float components from overflowing: 1e30 squared fits a double
    // but not a float.
    double length = std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y +
                              static_cast<double>(z) * z);
    if (length == 0.0) return;
    double ax = x / length, ay = y / length, az = z / length;
    double radians = static_cast<double>(angle_degrees) * M_PI / 180.0;
    double c = std::cos(radians), s = std::sin(radians), t = 1.0 - c;
    // Each line of the initialiser is a column. For 90 degrees about z, r[1] is 1 and r[4] is -1,
    // turning the x axis onto y.
    double r[16] = {
        t * ax * ax + c,      t * ax * ay + s * az, t * ax * az - s * ay, 0,
        t * ax * ay - s * az, t * ay * ay + c,      t * ay * az + s * ax, 0,
        t * ax * az + s * ay, t * ay * az - s * ax, t * az * az + c,      0,
        0,                    0,                    0,                    1,
    };
    multiply_current(from_doubles(r));
}

void gl11_scalef(GLfloat x, GLfloat y, GLfloat z)
{
    Gl11Matrix s = identity;
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    multiply_current(s);
}

void gl11_translatef(GLfloat x, GLfloat y, GLfloat z)
{
    Gl11Matrix t = identity;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    multiply_current(t);
}

void gl11_ortho(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top, GLdouble near_plane,
                GLdouble far_plane)
{
    // Equal bounds would divide by zero below. Reversed bounds pass and mirror that axis.
    if (left == right || bottom == top || near_plane == far_plane) {
        gl11_set_error(GL_INVALID_VALUE);
        return;
    }
    // With left 0 and right 640, x is scaled by 2 / 640 and shifted by -1, so 0 lands on -1 and
    // 640 on 1.
    double o[16] = {
        2.0 / (right - left), 0, 0, 0,
        0, 2.0 / (top - bottom), 0, 0,
        0, 0, -2.0 / (far_plane - near_plane), 0,
        -(right + left) / (right - left), -(top + bottom) / (top - bottom),
        -(far_plane + near_plane) / (far_plane - near_plane), 1,
    };
    multiply_current(from_doubles(o));
}

// ---------------------------------------------------------------------------------------
// GLU

void gl11_glu_ortho2d(GLdouble left, GLdouble right, GLdouble bottom, GLdouble top)
{
    // With these planes z is only negated, so geometry drawn at z = 0 stays at depth 0.
    gl11_ortho(left, right, bottom, top, -1.0, 1.0);
}

void gl11_glu_perspective(GLdouble fovy_degrees, GLdouble aspect, GLdouble near_plane,
                          GLdouble far_plane)
{
    double radians = fovy_degrees / 2.0 * M_PI / 180.0;
    double depth = far_plane - near_plane;
    double sine = std::sin(radians);
    // Unlike gl11_ortho, no error is recorded.
    if (depth == 0.0 || sine == 0.0 || aspect == 0.0) return; // as libGLU: nothing happens
    double cotangent = std::cos(radians) / sine;
    // The -1 puts -z into w for the perspective divide. With near 1 and far 3, z = -1 gives -1 / 1
    // = -1 and z = -3 gives 3 / 3 = 1.
    double p[16] = {
        cotangent / aspect, 0, 0, 0,
        0, cotangent, 0, 0,
        0, 0, -(far_plane + near_plane) / depth, -1,
        0, 0, -2.0 * near_plane * far_plane / depth, 0,
    };
    multiply_current(from_doubles(p));
}

void gl11_glu_look_at(GLdouble eye_x, GLdouble eye_y, GLdouble eye_z, GLdouble at_x,
                      GLdouble at_y, GLdouble at_z, GLdouble up_x, GLdouble up_y, GLdouble up_z)
{
    double f[3] = {at_x - eye_x, at_y - eye_y, at_z - eye_z};
    double fl = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (fl == 0.0) return;
    for (double& v : f) v /= fl;
    // side = forward x up, normalised; up' = side x forward
    double s[3] = {f[1] * up_z - f[2] * up_y, f[2] * up_x - f[0] * up_z, f[0] * up_y - f[1] * up_x};
    double sl = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    // An up vector that is zero or parallel to the view direction gives no side; the current
    // matrix is left untouched.
    if (sl == 0.0) return;
    for (double& v : s) v /= sl;
    // Already of unit length, since s and f are perpendicular unit vectors.
    double u[3] = {s[1] * f[2] - s[2] * f[1], s[2] * f[0] - s[0] * f[2], s[0] * f[1] - s[1] * f[0]};
    // The axes form the rows, with forward negated because the eye looks down -z.
    double m[16] = {
        s[0], u[0], -f[0], 0,
        s[1], u[1], -f[1], 0,
        s[2], u[2], -f[2], 0,
        0, 0, 0, 1,
    };
    multiply_current(from_doubles(m));
    // Multiplied last, so it moves the eye to the origin before the rotation applies. An eye at
    // (0, 0, 5) facing the origin sees it at z = -5.
    gl11_translatef(static_cast<float>(-eye_x), static_cast<float>(-eye_y),
                    static_cast<float>(-eye_z));
}
