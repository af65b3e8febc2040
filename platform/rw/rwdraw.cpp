// rwdraw.cpp: drawing through OpenGL. Each clump keeps one buffer of vertices and indices
// grouped into batches by texture and drawing state, rebuilt only when the clump changed,
// so a frame costs a few draw calls per clump rather than one per polygon. Lighting, fog
// and texturing are done by one small shader with per-vertex colour and surface values.
#define GL_GLEXT_PROTOTYPES
#include "rwdraw.h"

#include "rwcull.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>

namespace {

constexpr int maxLights = 8; // lights the shader takes; further ones are not drawn

// Shader sources; each program is compiled with LIGHTS (0..8), POINT_LIGHTS (some light has a
// position), HIGHLIGHTS, TWO_SIDED and TEXTURED defined, so that a frame pays only for what its
// batches use: the software rasteriser runs this for every vertex.
const char *vertexSource = R"(
attribute vec3 aPosition;
attribute vec3 aNormal;
attribute vec2 aUV;
attribute vec4 aColor;
uniform vec3 uSurface;
uniform float uFill;
uniform mat4 uModelView;
uniform mat4 uProjection;
uniform mat3 uNormalMatrix;
#if LIGHTS > 0
uniform vec4 uLightPosition[LIGHTS];
uniform vec4 uLightDirection[LIGHTS];
uniform vec4 uLightColor[LIGHTS];
#endif
uniform bool uLit;
uniform bool uFog;
uniform vec3 uFogColor;
uniform float uFogNear;
uniform float uFogFar;
varying vec4 vFront;
#if TWO_SIDED
varying vec4 vBack;
#endif
#if TEXTURED
varying vec2 vUV;
varying float vFog;
#endif

vec3 shade(vec3 p, vec3 n, vec3 base, vec3 k) {
#if LIGHTS == 0
    // A scene without any light has an ambient level that reaches the
    // diffuse share too (uFill 1): an unlit world shows its materials'
    // colours instead of their dim ambient share alone. A scene whose lights
    // are all switched off keeps the ambient share alone (uFill 0).
    return base * (k.x + k.y * uFill);
#else
    vec3 diffuse = vec3(0.0);
    vec3 highlight = vec3(0.0);
    vec3 toEye = normalize(-p);
    for (int i = 0; i < LIGHTS; i++) {
        vec3 l = -uLightDirection[i].xyz;
        float reach = 1.0;
#if POINT_LIGHTS
        if (uLightPosition[i].w > 1.5) {
            vec3 d = uLightPosition[i].xyz - p;
            float dist = length(d);
            l = d / max(dist, 1e-6);
            if (uLightColor[i].a > 0.0 && dist > uLightColor[i].a) reach = 0.0;
            bool spot = uLightPosition[i].w > 2.5;
            if (spot && dot(-l, uLightDirection[i].xyz) < uLightDirection[i].w) reach = 0.0;
        }
#endif
        float nl = max(dot(n, l), 0.0) * reach;
        diffuse += uLightColor[i].rgb * nl;
#if HIGHLIGHTS
        float h = nl > 0.0 ? max(dot(n, normalize(l + toEye)), 0.0) : 0.0;
        h *= h;
        h *= h;
        h *= h;
        highlight += uLightColor[i].rgb * (h * h);
#endif
    }
    return base * (k.x + k.y * diffuse) + k.z * highlight;
#endif
}

vec4 finish(vec3 c, float fog) {
#if TEXTURED
    return vec4(c, aColor.a);
#else
    return vec4(uFog ? mix(uFogColor, c, fog) : c, aColor.a);
#endif
}

void main() {
    vec4 eye = uModelView * vec4(aPosition, 1.0);
    gl_Position = uProjection * eye;
    float fog = clamp((uFogFar + eye.z) / max(uFogFar - uFogNear, 1e-6), 0.0, 1.0);
#if TEXTURED
    vUV = aUV;
    vFog = uFog ? fog : 1.0;
    vec3 base = vec3(1.0);
#else
    vec3 base = aColor.rgb;
#endif
    vec3 n = uNormalMatrix * aNormal;
    n = dot(n, n) > 0.0 ? normalize(n) : vec3(0.0, 0.0, 1.0);
    vec3 k = uLit ? uSurface : vec3(1.0, 0.0, 0.0);
    vFront = finish(shade(eye.xyz, n, base, k), fog);
#if TWO_SIDED
    vBack = finish(shade(eye.xyz, -n, base, k), fog);
#endif
}
)";

const char *fragmentSource = R"(
varying vec4 vFront;
#if TWO_SIDED
varying vec4 vBack;
#endif
#if TEXTURED
uniform sampler2D uTexture;
uniform vec3 uFogColor;
varying vec2 vUV;
varying float vFog;
#endif

void main() {
#if TWO_SIDED
    vec4 c = gl_FrontFacing ? vFront : vBack;
#else
    vec4 c = vFront;
#endif
#if TEXTURED
    vec4 t = texture2D(uTexture, vUV);
    if (t.a < 0.5) discard;
    c.rgb = mix(uFogColor, c.rgb * t.rgb, vFog);
#endif
    gl_FragColor = c;
}
)";

// Vertex attributes, bound to fixed locations.
enum Attribute { aPosition, aNormal, aUV, aColor, attributeCount };
const char *attributeNames[attributeCount] = {"aPosition", "aNormal", "aUV", "aColor"};

// One vertex in a clump's buffer (20 bytes); the surface shares are the batch's. The
// texture coordinates follow all the vertices, one RwUV each, only in a clump that has a
// textured batch: an untextured clump, the most common and the largest, does not carry them.
struct GpuVertex {
    float position[3];     // clump coordinates
    std::int8_t normal[4]; // unit normal * 127
    std::uint8_t color[4]; // RGBA
};

// Where each attribute sits in a clump's buffer; the texture coordinates' offset is the
// clump's own.
struct AttributeLayout {
    int size;         // components
    GLenum type;      // component type
    GLboolean scaled; // integers scaled to 0..1 or -1..1
    size_t offset;    // bytes into the vertex
    GLsizei stride;   // bytes from one vertex to the next
};
const AttributeLayout layout[attributeCount] = {
    {3, GL_FLOAT, GL_FALSE, offsetof(GpuVertex, position), sizeof(GpuVertex)},
    {3, GL_BYTE, GL_TRUE, offsetof(GpuVertex, normal), sizeof(GpuVertex)},
    {2, GL_FLOAT, GL_FALSE, 0, sizeof(RwUV)},
    {4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(GpuVertex, color), sizeof(GpuVertex)},
};

// Uniform locations of one program.
struct Uniforms {
    GLint modelView, projection, normalMatrix, lightPosition, lightDirection, lightColor, lit,
        fogNear, fogFar, texture, fog, fogColor, surface, fill;
};

// One compiled variant of the shader.
struct Program {
    GLuint id = 0;            // GL program, 0 before it is first needed
    bool failed = false;      // it would not compile: its batches are not drawn
    Uniforms u{};             // its uniforms
    unsigned frameStamp = 0;  // frame whose camera, lights and fog it holds
    unsigned matrixStamp = 0; // modelling matrix it holds
};

// Which shader variant a batch needs.
struct Variant {
    bool highlights; // some polygon has a specular share
    bool twoSided;   // both faces lit
    bool textured;   // a texture is sampled
};
constexpr int variantBits = 4; // point lights, highlights, two-sided, textured
constexpr int programCount = (maxLights + 1) << variantBits;

// What every program of the frame must be given, kept until a program is used.
struct FrameValues {
    float projection[16];                // column-vector matrix, in rows
    int lights;                          // lights switched on (at most maxLights)
    bool pointLights;                    // some of them have a position
    float fill;                          // 1 when the scene has no light at all, else 0
    float lightPosition[maxLights * 4];  // eye position, kind
    float lightDirection[maxLights * 4]; // eye direction it shines along, cosine of its cone
    float lightColor[maxLights * 4];     // colour times brightness, radius
    int fog;                             // fog on
    float fogColor[3];                   // fog colour
    float fogNear, fogFar;               // fog runs from near to far
    float modelView[16];                 // clump to eye, for row vectors
    float normalMatrix[9];               // normals to eye, in rows
    bool mirrored;                       // the modelling matrix turns faces inside out
};

// GL objects that live while the library is open.
struct GlState {
    Program programs[programCount]; // shader variants, made when first used
    Program *current = nullptr;     // program in use
    bool samplersMade = false;      // samplers below exist
    GLuint samplers[8]{};           // by (filtered, u clamped, v clamped)
    RwMatrix view{};                // world to eye for the frame being drawn
    RwCamera *camera = nullptr;     // camera of the frame being drawn
    FrameValues values{};           // what programs are given
    unsigned frame = 1;             // stamp of the values' frame part
    unsigned matrix = 1;            // stamp of the values' matrix part
    bool failed = false;            // a program needed since the last check would not build
};
GlState gl;

// A translucent batch waiting for the last pass.
struct Deferred {
    RwClump *clump;       // owner of the buffer
    const RwBatch *batch; // the batch
    RwMatrix modelView;   // its clump's matrix for this frame
};
std::vector<Deferred> translucent; // reused frame after frame
std::vector<RwClump *> shown;      // the top clumps a frame draws; reused frame after frame

// Programs ----------------------------------------------------------------------------

GLuint compile(GLenum kind, const std::string &defines, const char *source) {
    GLuint shader = glCreateShader(kind);
    const char *parts[] = {"#version 120\n", defines.c_str(), source};
    glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

bool link(Program &p, int lights, bool pointLights, const Variant &v) {
    auto flag = [](const char *name, bool on) {
        return std::string("#define ") + name + (on ? " 1\n" : " 0\n");
    };
    std::string defines = "#define LIGHTS " + std::to_string(lights) + "\n" +
                          flag("POINT_LIGHTS", pointLights) + flag("HIGHLIGHTS", v.highlights) +
                          flag("TWO_SIDED", v.twoSided) + flag("TEXTURED", v.textured);
    GLuint vs = compile(GL_VERTEX_SHADER, defines, vertexSource);
    GLuint fs = compile(GL_FRAGMENT_SHADER, defines, fragmentSource);
    if (vs && fs) {
        p.id = glCreateProgram();
        glAttachShader(p.id, vs);
        glAttachShader(p.id, fs);
        for (int a = 0; a < attributeCount; a++)
            glBindAttribLocation(p.id, a, attributeNames[a]);
        glLinkProgram(p.id);
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    GLint ok = 0;
    if (p.id) glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
    if (!ok) return false;
    auto at = [&](const char *name) { return glGetUniformLocation(p.id, name); };
    p.u = {at("uModelView"),      at("uProjection"), at("uNormalMatrix"), at("uLightPosition"),
           at("uLightDirection"), at("uLightColor"), at("uLit"),          at("uFogNear"),
           at("uFogFar"),         at("uTexture"),    at("uFog"),          at("uFogColor"),
           at("uSurface"),        at("uFill")};
    glUseProgram(p.id);
    glUniform1i(p.u.texture, 0);
    return true;
}

void giveFrame(Program &p) {
    const FrameValues &v = gl.values;
    glUniformMatrix4fv(p.u.projection, 1, GL_TRUE, v.projection);
    if (v.lights > 0) {
        glUniform4fv(p.u.lightPosition, v.lights, v.lightPosition);
        glUniform4fv(p.u.lightDirection, v.lights, v.lightDirection);
        glUniform4fv(p.u.lightColor, v.lights, v.lightColor);
    }
    glUniform1f(p.u.fill, v.fill);
    glUniform1i(p.u.fog, v.fog);
    glUniform3fv(p.u.fogColor, 1, v.fogColor);
    glUniform1f(p.u.fogNear, v.fogNear);
    glUniform1f(p.u.fogFar, v.fogFar);
    p.frameStamp = gl.frame;
}

void giveMatrix(Program &p) {
    glUniformMatrix4fv(p.u.modelView, 1, GL_FALSE, gl.values.modelView);
    glUniformMatrix3fv(p.u.normalMatrix, 1, GL_TRUE, gl.values.normalMatrix);
    p.matrixStamp = gl.matrix;
}

// The program for the batch kind, in use and up to date; null when it cannot be built.
Program *useProgram(const Variant &v) {
    int lights = gl.values.lights;
    bool point = gl.values.pointLights;
    int bits =
        (point ? 8 : 0) | (v.highlights ? 4 : 0) | (v.twoSided ? 2 : 0) | (v.textured ? 1 : 0);
    Program &p = gl.programs[(lights << variantBits) + bits];
    if (!p.failed && !p.id && !link(p, lights, point, v)) p.failed = true;
    if (p.failed) {
        gl.failed = true; // the frame is reported as failed
        return nullptr;
    }
    if (gl.current != &p) glUseProgram(p.id);
    gl.current = &p;
    if (p.frameStamp != gl.frame) giveFrame(p);
    if (p.matrixStamp != gl.matrix) giveMatrix(p);
    return &p;
}

void buildSamplers() {
    glGenSamplers(8, gl.samplers);
    for (int i = 0; i < 8; i++) {
        GLint filter = i & 1 ? GL_LINEAR : GL_NEAREST;
        glSamplerParameteri(gl.samplers[i], GL_TEXTURE_MIN_FILTER, filter);
        glSamplerParameteri(gl.samplers[i], GL_TEXTURE_MAG_FILTER, filter);
        glSamplerParameteri(gl.samplers[i], GL_TEXTURE_WRAP_S,
                            i & 2 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
        glSamplerParameteri(gl.samplers[i], GL_TEXTURE_WRAP_T,
                            i & 4 ? GL_CLAMP_TO_EDGE : GL_REPEAT);
    }
    gl.samplersMade = true;
}

std::uint8_t byteOf(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}
std::int8_t signedByteOf(float v) {
    return static_cast<std::int8_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 127));
}

RwV3d unitNormal(const RwClump &clump, const RwPolygon &polygon) {
    RwV3d n{0, 0, 0};
    for (int i = 0; i < polygon.count; i++) {
        const RwV3d &a = clump.vertices[clump.corners[polygon.first + i]].position;
        const RwV3d &b =
            clump.vertices[clump.corners[polygon.first + (i + 1) % polygon.count]].position;
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    return length > 0 ? RwV3d{n.x / length, n.y / length, n.z / length} : RwV3d{0, 0, 0};
}

bool sameKey(const RwBatch &b, const RwBatch &key) {
    return b.texture == key.texture && b.geometrySampling == key.geometrySampling &&
           b.twoSided == key.twoSided && b.textureModes == key.textureModes &&
           b.translucent == key.translucent && b.surface[0] == key.surface[0] &&
           b.surface[1] == key.surface[1] && b.surface[2] == key.surface[2];
}

RwBatch keyOf(const RwSurface &s) {
    bool solid = s.geometrySampling == RW_SOLID;
    return {s.texture,
            s.geometrySampling,
            (s.materialModes & RW_DOUBLE_SIDED) ? 1 : 0,
            s.texture ? s.textureModes : 0,
            solid && s.opacity < 0.999f,
            {s.ambient, s.diffuse, s.specular},
            0,
            0};
}

// The normal a corner is drawn with, as the buffer holds it.
void normalBytes(RwV3d n, std::int8_t out[4]) {
    float ln = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
    if (ln > 0) n = {n.x / ln, n.y / ln, n.z / ln};
    out[0] = signedByteOf(n.x), out[1] = signedByteOf(n.y), out[2] = signedByteOf(n.z), out[3] = 0;
}

// A normal as the buffer holds it.
struct NormalBytes {
    std::int8_t v[4]; // x, y, z * 127, 0
};

// Each vertex's own normal as the buffer holds it (those without one are not
// read), worked out once for all the corners that share the vertex.
std::vector<NormalBytes> vertexNormals(const RwClump &clump) {
    std::vector<NormalBytes> out(clump.vertices.size());
    for (size_t i = 0; i < clump.vertices.size(); i++)
        if (clump.vertices[i].hasNormal) normalBytes(clump.vertices[i].normal, out[i].v);
    return out;
}

// Writes the vertices of one polygon corner by corner from at on, and their texture
// coordinates from uvAt on when the clump carries them. What all corners share (colour,
// flat normal) is worked out once, the flat normal only for a polygon that has a corner
// without a normal of its own to draw.
struct CornerWriter {
    const RwClump &clump;                    // the clump
    const RwPolygon &polygon;                // the polygon
    const std::vector<NormalBytes> &normals; // the vertices' own normals
    GpuVertex *at;                           // where the next corner goes
    RwUV *uvAt;                              // where its texture coordinate goes, or null
    bool smooth;                             // corners with a normal of their own use it
    bool flatMade = false;                   // flat holds the polygon's normal
    std::int8_t flat[4];                     // the polygon's own normal, for the other corners
    std::uint8_t color[4];                   // the polygon's colour and opacity

    CornerWriter(const RwClump &c, const RwPolygon &p, const std::vector<NormalBytes> &n,
                 GpuVertex *out, RwUV *uvOut)
        : clump(c), polygon(p), normals(n), at(out), uvAt(uvOut) {
        const RwSurface &s = p.surface;
        smooth = s.lightSampling == RW_SMOOTH;
        float alpha = s.geometrySampling == RW_SOLID ? s.opacity : 1.0f;
        color[0] = byteOf(s.red), color[1] = byteOf(s.green), color[2] = byteOf(s.blue);
        color[3] = byteOf(alpha);
    }

    void corner(int k) {
        const int vertex = clump.corners[polygon.first + k];
        const RwVertex &v = clump.vertices[vertex];
        GpuVertex &out = *at++;
        out.position[0] = v.position.x, out.position[1] = v.position.y;
        out.position[2] = v.position.z;
        if (smooth && v.hasNormal) {
            std::copy(normals[vertex].v, normals[vertex].v + 4, out.normal);
        } else {
            if (!flatMade) normalBytes(unitNormal(clump, polygon), flat);
            flatMade = true;
            std::copy(flat, flat + 4, out.normal);
        }
        std::copy(color, color + 4, out.color);
        if (!uvAt) return;
        if (polygon.uvFirst >= 0)
            *uvAt++ = clump.cornerUVs[polygon.uvFirst + k];
        else
            *uvAt++ = clump.vertexUVs.empty() ? RwUV{0, 0} : clump.vertexUVs[vertex];
    }
};

// How many vertices a polygon gives: one per corner, none without area
// but for points, which are its corners whatever its shape.
size_t vertexCountOf(const RwPolygon &polygon) {
    const bool points = polygon.surface.geometrySampling == RW_POINTS;
    return polygon.triangles == rwNoTriangles && !points ? 0 : static_cast<size_t>(polygon.count);
}

// How many indices draw a polygon from its vertices: three a triangle, two a side
// of its outline, one a point.
size_t indexCountOf(const RwClump &clump, const RwPolygon &polygon) {
    if (vertexCountOf(polygon) == 0) return 0;
    switch (polygon.surface.geometrySampling) {
    case RW_SOLID:
        return 3 * static_cast<size_t>(rwEachTriangle(clump, polygon, [](int, int, int) {}));
    case RW_WIREFRAME:
        return 2 * static_cast<size_t>(polygon.count);
    default:
        return static_cast<size_t>(polygon.count);
    }
}

// Where a polygon's vertices and indices go in the clump's buffer.
struct Place {
    GpuVertex *at;          // its first vertex
    RwUV *uvAt;             // its first texture coordinate, or null
    std::uint32_t *indexAt; // its first index
    std::uint32_t vertex;   // number of its first vertex in the buffer
};

// Writes polygon i's vertices (vertexCountOf of them) and the indices that draw them
// (indexCountOf) at its place.
void emitPolygon(const RwClump &clump, int i, const std::vector<NormalBytes> &normals,
                 const Place &place) {
    const RwPolygon &polygon = clump.polygons[i];
    if (vertexCountOf(polygon) == 0) return; // no area: nothing to draw
    CornerWriter writer(clump, polygon, normals, place.at, place.uvAt);
    for (int k = 0; k < polygon.count; k++)
        writer.corner(k);
    std::uint32_t *index = place.indexAt;
    const auto corner = [&](int k) { *index++ = place.vertex + static_cast<std::uint32_t>(k); };
    switch (polygon.surface.geometrySampling) {
    case RW_SOLID:
        rwEachTriangle(clump, polygon, [&](int a, int b, int c) {
            corner(a);
            corner(b);
            corner(c);
        });
        break;
    case RW_WIREFRAME:
        for (int k = 0; k < polygon.count; k++) {
            corner(k);
            corner((k + 1) % polygon.count);
        }
        break;
    default:
        for (int k = 0; k < polygon.count; k++)
            corner(k);
        break;
    }
}

// A hash agreeing with sameKey: equal keys hash alike (0 and -0 too).
struct KeyHash {
    size_t operator()(const RwBatch &k) const {
        size_t h = std::hash<const void *>()(k.texture);
        const auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15u + (h << 6) + (h >> 2); };
        mix(static_cast<size_t>(k.geometrySampling));
        mix(static_cast<size_t>(k.twoSided));
        mix(static_cast<size_t>(k.textureModes));
        mix(k.translucent ? 1 : 0);
        for (float f : k.surface)
            mix(f == 0 ? 0 : std::hash<float>()(f));
        return h;
    }
};
struct KeyEqual {
    bool operator()(const RwBatch &a, const RwBatch &b) const { return sameKey(a, b); }
};

// Where a batch's vertices and indices begin, and then where its next polygon's go.
struct BatchStart {
    size_t vertex; // its first vertex
    size_t index;  // its first index
};

// Each polygon's batch, the batches made as their keys first appear. A
// clump whose polygons all differ in surface (a colour per face) has as many
// batches as polygons: each is found through a hash, as a search through
// them per polygon made its first frame quadratic. Each batch's index count
// is summed into its count, its vertex count into vertices.
std::vector<int> batchPolygons(RwClump &clump, std::vector<size_t> &vertices) {
    std::vector<int> batchOfPolygon(clump.polygons.size());
    std::unordered_map<RwBatch, size_t, KeyHash, KeyEqual> batchOf;
    size_t last = 0;
    for (int i = 0; i < static_cast<int>(clump.polygons.size()); i++) {
        const RwPolygon &polygon = clump.polygons[i];
        RwBatch key = keyOf(polygon.surface);
        if (clump.batches.empty() || !sameKey(clump.batches[last], key)) {
            auto [found, made] = batchOf.try_emplace(key, clump.batches.size());
            if (made) {
                clump.batches.push_back(key);
                vertices.push_back(0);
            }
            last = found->second;
        }
        batchOfPolygon[static_cast<size_t>(i)] = static_cast<int>(last);
        clump.batches[last].count += static_cast<int>(indexCountOf(clump, polygon));
        vertices[last] += vertexCountOf(polygon);
    }
    return batchOfPolygon;
}

// Writes every polygon's vertices at its batch's place in out, their texture
// coordinates at the same place in uvs unless it is null, and their indices at
// its batch's place in indices: each batch from next[batch] on, its polygons
// in polygon order.
void writeVertices(const RwClump &clump, const std::vector<int> &batchOfPolygon,
                   std::vector<BatchStart> next, GpuVertex *out, RwUV *uvs,
                   std::uint32_t *indices) {
    const std::vector<NormalBytes> normals = vertexNormals(clump);
    for (int i = 0; i < static_cast<int>(clump.polygons.size()); i++) {
        const RwPolygon &polygon = clump.polygons[i];
        BatchStart &at = next[static_cast<size_t>(batchOfPolygon[static_cast<size_t>(i)])];
        emitPolygon(clump, i, normals,
                    {out + at.vertex, uvs ? uvs + at.vertex : nullptr, indices + at.index,
                     static_cast<std::uint32_t>(at.vertex)});
        at.vertex += vertexCountOf(polygon);
        at.index += indexCountOf(clump, polygon);
    }
}

bool anyTextured(const RwClump &clump) {
    for (const RwBatch &batch : clump.batches)
        if (batch.texture && batch.count > 0) return true;
    return false;
}

// The clump's buffer: a vertex per corner of each drawn polygon, the batches
// one after the other, then their texture coordinates when some batch is
// textured, then the indices that draw the batches' triangles, lines or points
// from them (a batch's first and count are its indices'). The corners a
// polygon's triangles share are written, and shaded, once. Everything is
// written straight into the buffer's memory where it can be mapped, so that a
// large clump is not held twice; else through a copy.
void rebuildBuffer(RwClump &clump) {
    rwUpdateGeometry(&clump);
    clump.batches.clear();
    std::vector<size_t> vertexCounts;
    const std::vector<int> batchOfPolygon = batchPolygons(clump, vertexCounts);
    BatchStart total{0, 0};
    std::vector<BatchStart> first(clump.batches.size()); // where each batch begins
    for (size_t b = 0; b < clump.batches.size(); b++) {
        clump.batches[b].first = static_cast<int>(total.index);
        first[b] = total;
        total.vertex += vertexCounts[b];
        total.index += static_cast<size_t>(clump.batches[b].count);
    }
    const size_t vertexBytes = total.vertex * sizeof(GpuVertex);
    clump.uvOffset = anyTextured(clump) ? vertexBytes : 0;
    // Both regions before the indices are multiples of 4 bytes long, so that
    // a float or an index may be written at the start of the next.
    clump.indexOffset = vertexBytes + (clump.uvOffset ? total.vertex * sizeof(RwUV) : 0);
    const size_t bytes = clump.indexOffset + total.index * sizeof(std::uint32_t);
    if (!clump.glBuffer) glGenBuffers(1, &clump.glBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, clump.glBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STATIC_DRAW);
    clump.drawDirty = false;
    if (total.index == 0) return;
    auto place = [&](unsigned char *base) {
        writeVertices(clump, batchOfPolygon, first, reinterpret_cast<GpuVertex *>(base),
                      clump.uvOffset ? reinterpret_cast<RwUV *>(base + clump.uvOffset) : nullptr,
                      reinterpret_cast<std::uint32_t *>(base + clump.indexOffset));
    };
    if (auto *mapped = static_cast<unsigned char *>(glMapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY))) {
        place(mapped);
        if (glUnmapBuffer(GL_ARRAY_BUFFER) == GL_TRUE) return;
    }
    std::vector<unsigned char> copy(bytes);
    place(copy.data());
    glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), copy.data());
}

// Textures ----------------------------------------------------------------------------

void upload(GLuint &name, const RwRaster &raster, int frame) {
    if (!name) glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    int rows = frame < 0 ? raster.height : raster.width;
    const std::uint32_t *from = raster.pixels.data() + static_cast<size_t>(frame < 0 ? 0 : frame) *
                                                           raster.width * raster.width;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, raster.width, rows, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 from);
}

void bindTexture(RwTexture *texture, int modes) {
    if (texture->glDirty || !texture->glTexture) {
        upload(texture->glTexture, *texture->raster, texture->frame);
        texture->glDirty = false;
    }
    glBindTexture(GL_TEXTURE_2D, texture->glTexture);
    int sampler = (modes & RW_TEXTURE_FILTERED ? 1 : 0) |
                  (modes & (RW_TEXTURE_CLAMPED | RW_TEXTURE_CLAMPED_U) ? 2 : 0) |
                  (modes & (RW_TEXTURE_CLAMPED | RW_TEXTURE_CLAMPED_V) ? 4 : 0);
    glBindSampler(0, gl.samplers[sampler]);
}

// Matrices ----------------------------------------------------------------------------

// The column-vector projection matrix, in rows. Worked in double: a far
// distance near the largest float overflows 2 f n, which the matrix only
// divides back down.
void setProjection(const RwCamera &c) {
    const double n = c.nearClip, f = c.farClip, w = c.viewWindow[0], h = c.viewWindow[1];
    float *p = gl.values.projection;
    std::fill(p, p + 16, 0.0f);
    p[0] = float(1 / w);
    p[5] = float(1 / h);
    if (c.projection == RW_PARALLEL) {
        p[10] = float(-2 / (f - n)), p[11] = float(-(f + n) / (f - n)), p[15] = 1;
    } else {
        p[10] = float(-(f + n) / (f - n)), p[11] = float(-2 * f * n / (f - n)), p[14] = -1;
    }
}

// World to GL eye coordinates: into the camera's frame, then turned half a circle about y
// because the camera looks along its +z and GL's eye along -z.
RwMatrix viewOf(const RwCamera &camera) {
    RwMatrix inverse = rwIdentity();
    rwInvert(camera.matrix, inverse);
    RwMatrix flip = rwIdentity();
    flip.m[0][0] = -1;
    flip.m[2][2] = -1;
    return rwMultiply(inverse, flip);
}

void setModelView(const RwMatrix &mv) {
    FrameValues &v = gl.values;
    std::copy(&mv.m[0][0], &mv.m[0][0] + 16, v.modelView);
    RwMatrix inverse = rwIdentity();
    rwInvert(mv, inverse);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++)
            v.normalMatrix[r * 3 + c] = inverse.m[r][c];
    float det = mv.m[0][0] * (mv.m[1][1] * mv.m[2][2] - mv.m[1][2] * mv.m[2][1]) -
                mv.m[0][1] * (mv.m[1][0] * mv.m[2][2] - mv.m[1][2] * mv.m[2][0]) +
                mv.m[0][2] * (mv.m[1][0] * mv.m[2][1] - mv.m[1][1] * mv.m[2][0]);
    bool mirrored = det < 0;
    if (mirrored != v.mirrored) glFrontFace(mirrored ? GL_CW : GL_CCW); // winding turns round
    v.mirrored = mirrored;
    gl.matrix++;
}

// Frame passes -----------------------------------------------------------------------

void setViewport(const RwCamera &c) {
    GLint y = c.height - c.viewport[1] - c.viewport[3];
    glViewport(c.viewport[0], y, c.viewport[2], c.viewport[3]);
    glScissor(c.viewport[0], y, c.viewport[2], c.viewport[3]);
    bool whole = c.viewport[0] == 0 && c.viewport[1] == 0 && c.viewport[2] == c.width &&
                 c.viewport[3] == c.height;
    if (whole)
        glDisable(GL_SCISSOR_TEST); // whole-image clears take the rasteriser's fast path
    else
        glEnable(GL_SCISSOR_TEST);
}

void setLights(const RwScene &scene) {
    FrameValues &v = gl.values;
    v.lights = 0;
    v.pointLights = false;
    v.fill = scene.lights.empty() ? 1.0f : 0.0f;
    for (const RwLight *light : scene.lights) {
        if (light->state != RW_LIGHT_ON || v.lights == maxLights) continue;
        RwV3d p = rwTransformPoint(light->position, gl.view),
              d = rwTransformVector(light->direction, gl.view);
        float ld = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (ld > 0) d = {d.x / ld, d.y / ld, d.z / ld};
        float cone = static_cast<float>(std::cos(light->coneAngle * 3.14159265358979323846 / 180));
        float *P = v.lightPosition + 4 * v.lights, *D = v.lightDirection + 4 * v.lights;
        float *C = v.lightColor + 4 * v.lights;
        P[0] = p.x, P[1] = p.y, P[2] = p.z, P[3] = static_cast<float>(light->kind);
        D[0] = d.x, D[1] = d.y, D[2] = d.z, D[3] = cone;
        for (int i = 0; i < 3; i++)
            C[i] = light->color[i] * light->brightness;
        C[3] = light->radius;
        v.pointLights |= light->kind != RW_LIGHT_DIRECTIONAL;
        v.lights++;
    }
}

void setFog(const RwScene &scene, const RwCamera &camera) {
    FrameValues &v = gl.values;
    v.fog = scene.fogState == RW_FOG_ON;
    std::copy(scene.fogColor, scene.fogColor + 3, v.fogColor);
    v.fogNear = camera.nearClip;
    v.fogFar = camera.farClip;
}

// The clump's buffer as the attributes' source; a clump without texture
// coordinates gives (0, 0), which no untextured program reads.
void bindClumpArrays(const RwClump &clump) {
    glBindBuffer(GL_ARRAY_BUFFER, clump.glBuffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, clump.glBuffer);
    for (int a = 0; a < attributeCount; a++) {
        size_t offset = layout[a].offset;
        if (a == aUV) {
            if (!clump.uvOffset) {
                glDisableVertexAttribArray(a);
                glVertexAttrib2f(aUV, 0, 0);
                continue;
            }
            offset = clump.uvOffset;
        }
        glEnableVertexAttribArray(a);
        glVertexAttribPointer(a, layout[a].size, layout[a].type, layout[a].scaled, layout[a].stride,
                              reinterpret_cast<const void *>(offset));
    }
}

void drawBatch(const RwClump &clump, const RwBatch &batch) {
    bool textured = batch.texture != nullptr;
    Program *p = useProgram({batch.surface[2] > 0, batch.twoSided != 0, textured});
    if (!p) return;
    if (textured) bindTexture(batch.texture, batch.textureModes);
    glUniform1i(p->u.lit, !textured || (batch.textureModes & RW_TEXTURE_LIT));
    glUniform3fv(p->u.surface, 1, batch.surface);
    if (batch.twoSided || batch.geometrySampling != RW_SOLID)
        glDisable(GL_CULL_FACE);
    else
        glEnable(GL_CULL_FACE);
    GLenum mode = batch.geometrySampling == RW_SOLID       ? GL_TRIANGLES
                  : batch.geometrySampling == RW_WIREFRAME ? GL_LINES
                                                           : GL_POINTS;
    const size_t offset =
        clump.indexOffset + static_cast<size_t>(batch.first) * sizeof(std::uint32_t);
    glDrawElements(mode, batch.count, GL_UNSIGNED_INT, reinterpret_cast<const void *>(offset));
}

// Draws a clump and its children; translucent batches wait unless drawing all now.
void drawClump(RwLibrary &lib, RwClump &clump, const RwMatrix &parentLTM, bool all) {
    RwMatrix ltm = rwMultiply(clump.matrix, parentLTM);
    if (clump.hints & RW_HINT_BILLBOARD) ltm = rwBillboard(ltm, gl.camera->matrix);
    RwMatrix mv = rwMultiply(ltm, gl.view);
    if (clump.drawDirty) rebuildBuffer(clump);
    if (!clump.batches.empty() || clump.callback) setModelView(mv);
    if (!clump.batches.empty()) bindClumpArrays(clump);
    for (const RwBatch &batch : clump.batches) {
        if (batch.count == 0) continue;
        if (batch.translucent && !all)
            translucent.push_back({&clump, &batch, mv});
        else
            drawBatch(clump, batch);
    }
    if (clump.callback) {
        lib.drawingClump = &clump;
        clump.callback(&clump);
        lib.drawingClump = nullptr;
    }
    for (RwClump *child : clump.children)
        drawClump(lib, *child, ltm, all);
}

void drawTranslucent() {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    for (const Deferred &d : translucent) {
        setModelView(d.modelView);
        bindClumpArrays(*d.clump);
        drawBatch(*d.clump, *d.batch);
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    translucent.clear();
}

// Constant values for the attributes a client-side drawing does not supply.
void plainAttributes(float r, float g, float b) {
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    for (int a = aNormal; a < attributeCount; a++)
        glDisableVertexAttribArray(a);
    glVertexAttrib3f(aNormal, 0, 0, 1);
    glVertexAttrib2f(aUV, 0, 0);
    glVertexAttrib4f(aColor, r, g, b, 1);
    glEnableVertexAttribArray(aPosition);
}

// Values for drawing straight in viewport pixels, y down: no lights, no fog.
void setPixelFrame(const RwCamera &c) {
    float w = static_cast<float>(c.viewport[2]), h = static_cast<float>(c.viewport[3]);
    const float ortho[16] = {2 / w, 0, 0, -1, 0, -2 / h, 0, 1, 0, 0, -1, 0, 0, 0, 0, 1};
    std::copy(ortho, ortho + 16, gl.values.projection);
    gl.values.lights = 0;
    gl.values.pointLights = false;
    gl.values.fog = 0;
    gl.frame++;
    setModelView(rwIdentity());
}

void drawBackdrop(RwCamera &c) {
    RwRaster *raster = c.backdrop;
    int rx = c.backdropRect[0], ry = c.backdropRect[1], rw = c.backdropRect[2],
        rh = c.backdropRect[3];
    if (!raster || rw <= 0 || rh <= 0) return;
    setPixelFrame(c);
    Program *p = useProgram({false, false, true});
    if (!p) return;
    if (raster->glDirty || !raster->glTexture) {
        upload(raster->glTexture, *raster, -1);
        raster->glDirty = false;
    }
    glBindTexture(GL_TEXTURE_2D, raster->glTexture);
    glBindSampler(0, gl.samplers[0]); // nearest, repeating: the image pans round like a panorama
    float u0 = static_cast<float>(c.backdropOffset[0]) / raster->width;
    float v0 = static_cast<float>(c.backdropOffset[1]) / raster->height;
    float u1 = u0 + static_cast<float>(rw) / raster->width,
          v1 = v0 + static_cast<float>(rh) / raster->height;
    float x0 = static_cast<float>(rx), y0 = static_cast<float>(ry), x1 = x0 + rw, y1 = y0 + rh;
    float corners[] = {x0, y0, 0, x1, y0, 0, x1, y1, 0, x0, y0, 0, x1, y1, 0, x0, y1, 0};
    float uvs[] = {u0, v0, u1, v0, u1, v1, u0, v0, u1, v1, u0, v1};
    plainAttributes(1, 1, 1);
    glEnableVertexAttribArray(aUV);
    glVertexAttribPointer(aPosition, 3, GL_FLOAT, GL_FALSE, 0, corners);
    glVertexAttribPointer(aUV, 2, GL_FLOAT, GL_FALSE, 0, uvs);
    glUniform1i(p->u.lit, 0);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

} // namespace

bool rwDrawBegin(RwLibrary &lib) {
    if (!gl.samplersMade) buildSamplers();
    rwDestroyGlNames(lib);
    glActiveTexture(GL_TEXTURE0);
    gl.current = nullptr; // whatever program the context holds now, ours is set again
    return useProgram({false, false, false}) != nullptr; // the plainest program must build
}

void rwDestroyGlNames(RwLibrary &lib) {
    if (!lib.deadBuffers.empty())
        glDeleteBuffers(static_cast<GLsizei>(lib.deadBuffers.size()), lib.deadBuffers.data());
    if (!lib.deadTextures.empty())
        glDeleteTextures(static_cast<GLsizei>(lib.deadTextures.size()), lib.deadTextures.data());
    lib.deadBuffers.clear();
    lib.deadTextures.clear();
}

bool rwDrawClear(RwLibrary &lib, RwCamera &camera) {
    gl.failed = false;
    setViewport(camera);
    glClearColor(camera.backColor[0], camera.backColor[1], camera.backColor[2], 1);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    drawBackdrop(camera);
    return !gl.failed;
}

bool rwDrawScene(RwLibrary &lib, RwScene &scene, RwCamera &camera) {
    if (!(camera.farClip > camera.nearClip)) return true; // no depth range: nothing visible
    gl.failed = false;
    gl.camera = &camera;
    gl.view = viewOf(camera);
    setViewport(camera);
    setProjection(camera);
    setLights(scene);
    setFog(scene, camera);
    gl.frame++;
    RwMatrix world = rwIdentity();
    rwCullInView(scene, camera, &shown); // what the view may show, in the scene's order
    glDisable(GL_DEPTH_TEST); // background clumps lie behind everything
    glDepthMask(GL_FALSE);
    for (RwClump *clump : shown)
        if (clump->hints & RW_HINT_BACKGROUND) drawClump(lib, *clump, world, true);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    for (RwClump *clump : shown)
        if (!(clump->hints & RW_HINT_BACKGROUND)) drawClump(lib, *clump, world, false);
    drawTranslucent();
    glDisable(GL_CULL_FACE);
    return !gl.failed;
}

void rwDrawFinish() {
    glFinish();
}

void rwDrawShutdown(RwLibrary &lib) {
    lib.device->bind(lib.deviceState, nullptr, nullptr);
    for (auto &[clump, owner] : lib.clumps.items)
        if (clump->glBuffer) lib.deadBuffers.push_back(clump->glBuffer);
    for (auto &[texture, owner] : lib.textures.items)
        if (texture->glTexture) lib.deadTextures.push_back(texture->glTexture);
    for (auto &[raster, owner] : lib.rasters.items)
        if (raster->glTexture) lib.deadTextures.push_back(raster->glTexture);
    rwDestroyGlNames(lib);
    if (gl.samplersMade) glDeleteSamplers(4, gl.samplers);
    for (Program &p : gl.programs)
        if (p.id) glDeleteProgram(p.id);
    gl = GlState{};
    translucent.clear();
    shown.clear();
}

bool rwDrawImmLine(const RwImmLineRecord &record, const RwImmState &state, const RwV3d &from,
                   const RwV3d &to) {
    Program *p = useProgram({false, false, false});
    if (!p) return false;
    float scale[3];
    for (int i = 0; i < 3; i++)
        scale[i] = RwFixedToReal(record.scale[i]);
    float points[] = {from.x, from.y, from.z, to.x, to.y, to.z};
    plainAttributes(state.color[0] * scale[0], state.color[1] * scale[1],
                    state.color[2] * scale[2]);
    glVertexAttribPointer(aPosition, 3, GL_FLOAT, GL_FALSE, 0, points);
    glUniform1i(p->u.lit, 0);
    glLineWidth(static_cast<float>(std::max(1, record.width)));
    if (record.overlay) glDisable(GL_DEPTH_TEST);
    glDrawArrays(GL_LINES, 0, 2);
    if (record.overlay) glEnable(GL_DEPTH_TEST);
    glLineWidth(1);
    return true;
}
