/*
 * Simulates and draws point particles, and runs a cloud object that creates and moves its own.
 * AddToArea registers the cloud, works out its colour bands and bounds, and emits either a fall
 * from a height or, through EmitToward, three fans toward a target. AIUpdate then moves the
 * particles with its own arithmetic, not through CParticle::Update, recolours them by height,
 * drops those that land and adds the pending bursts. The cloud deletes itself once no particle is
 * left.
 */
#include "world/objects/visuals/game_particles.h"

#include <algorithm>
#include <cstdio>

#include "core/app/engine_mode.h"
#include "core/types/random.h"
#include "game/object_id_table.h"
#include "media/video/display_mode.h"
#include "media/video/render.h"
#include "rules/rule_book.h"

namespace {

// The "SPRKLCLR" row of each colour kind 1-12.
constexpr int kKindRows[12] = {5, 0, 6, 1, 8, 2, 7, 9, 3, 4, 10, 11};
// Pixel offsets from the cloud's position, taken in turn by successive bursts and starting over
// after the eighth.
constexpr int kBurstOffsets[8][2] = {{3, -5}, {5, 5}, {-5, 3}, {-15, 5}, {-13, -5}, {-15, -15}, {-5, -13}, {5, -15}};
// The three fans of a spray toward a point, by direction code / 2: (vx, vy) each.
constexpr int kFans[8][3][2] = {
    {{700, 700}, {0, 1000}, {-700, 700}},     {{0, 1000}, {-700, 700}, {-1000, 0}},
    {{-700, 700}, {-1000, 0}, {-700, -700}},  {{-1000, 0}, {-700, -700}, {0, -1000}},
    {{-700, -700}, {0, -1000}, {700, -700}},  {{0, -1000}, {700, -700}, {1000, 0}},
    {{700, -700}, {1000, 0}, {700, 700}},     {{1000, 0}, {700, 700}, {0, 1000}},
};

int32_t StretchedY(int32_t y) { return int32_t(int64_t(y) * 4 / 3); }

// Red goes in the lowest byte: "RGB(255,128,0)" gives 0x0080FF. Text that does not yield three
// numbers gives 0, which is black.
uint32_t ReadColour(const CTextString& text) {
    unsigned r = 0, g = 0, b = 0;
    if (std::sscanf(text.c_str(), "RGB(%u,%u,%u)", &r, &g, &b) != 3) return 0;
    return (r & 0xFF) | (g & 0xFF) << 8 | (b & 0xFF) << 16;
}

// Undoes the 4/3 stretch of y and lifts the point by its height: x 100, y 40 and z 10, each
// shifted left by 10, land at (100, 20) for an origin of (0, 0).
CPosition ParticleScreenPoint(int32_t x, int32_t y, int32_t z, const CPosition& origin) {
    return CPosition{(x >> 10) - origin.x, ((((y * 3) >> 2) - z) >> 10) - origin.y};
}

}  // namespace

void CParticle::Render(CDisplayMode& display, const CPosition& origin, const CRectangle& clip, int mode) const {
    const uint32_t opaque = colour | 0xFF000000u;
    if (mode == 0) {
        const CPosition from = ParticleScreenPoint(x - vx, y - vy, z - vz, origin);
        const CPosition to = ParticleScreenPoint(x, y, z, origin);
        display.DrawLine(from.x, from.y, to.x, to.y, clip, opaque);
        return;
    }
    if (mode != 1 && mode != 2) return;
    RenderDisable(kRenderBlend);
    RenderDisable(kRenderTexture2D);
    RenderSetColor(opaque);
    RenderBegin(kRenderPoints);
    int32_t px = x, py = y, pz = z, pvz = vz;
    // The age bounds the count, so the trail does not reach back beyond the particle's start: age
    // 2 with trail 5 gives 3 points.
    for (int i = 0, n = std::min<int>(age, trail) + 1; i < n; ++i) {
        const CPosition p = ParticleScreenPoint(px, py, pz, origin);
        if (clip.PtInRect(p.x, p.y)) RenderVertex(p.x, p.y);
        px -= vx;
        py -= vy;
        pz -= pvz;
        // Going back in time, the fall is undone by raising the vertical speed by 1024 a step, the
        // default gravity.
        pvz += 1024;
    }
    RenderEnd();
}

int CParticle::Update() {
    // The test comes before the decrement, so a lifetime of 3 allows three updates and the fourth
    // ends the particle.
    if (lifetime-- == 0) return kEnded;
    int32_t newZ, newVz = vz;
    // With bit 0 set, gravity is itself the distance sunk per tick and no speed builds up.
    if (kind & 1) {
        newZ = z - gravity;
        vz = 0;
        newVz = 0;
    } else {
        newVz = vz - gravity;
        newZ = z + newVz;
    }
    z = std::max(newZ, 0);
    if (z > 0) {
        x += vx;
        y += vy;
        ++age;
        vz = newVz;
        return kMoving;
    }
    // On the ground x and y stand still and the trail counts down: a trail of 2 reports kLanded
    // twice, then kEnded.
    if (trail == 0) return kEnded;
    --trail;
    return kLanded;
}

CGameParticles::CGameParticles(int colourKind, uint16_t flags, uint16_t burstLimit, int perBurst, uint16_t speed,
                               uint16_t width, uint16_t height)
    : m_flags(flags),
      m_nBurstLimit(burstLimit),
      m_nPerBurst(g_nEngineMode == 3 ? perBurst + 1 : perBurst),
      m_nSpeed(speed),
      m_nWidth(width),
      m_nHeight(height) {
    const CRuleBook* rules = GetActiveRuleBook();
    // Leaving here keeps all colours at 0. The kind is checked because kind - 1 indexes the 12
    // entries of kKindRows.
    if (rules == nullptr || colourKind < 1 || colourKind > 12) return;
    for (int c = 0; c < kColours; ++c) m_colours[c] = ReadColour(rules->m_tabSPRKLCLR.GetAtIndex(c, kKindRows[colourKind - 1]));
}

// The base version is named because this class's own RemoveFromArea calls RemoveAndDelete, which
// must not start again during destruction.
CGameParticles::~CGameParticles() { CGameEntity::RemoveFromArea(); }

// x is in plain pixels, but y has to arrive already stretched; both are shifted to fixed point
// here.
void CGameParticles::AddFallingParticle(int32_t x, int32_t y, int32_t vx, uint32_t colour, int32_t gravity) {
    m_particles.emplace_back(x << 10, y << 10, m_posZ << 10, vx, 0, 0, colour, uint16_t(0), gravity, uint16_t(1));
}

bool CGameParticles::AddToArea(CGameArea* area, const CPosition& point, int32_t height, uint8_t layer) {
    for (int i = 0; i < 4; ++i) m_bands[i] = uint8_t(height * (i == 0 ? 99 : i == 1 ? 85 : i == 2 ? 75 : 55) / 100);
    int32_t id = -1;
    if (GetObjectIdTable().Add(id, this) != CObjectIdTable::kDone) {
        delete this;
        return false;
    }
    if (!CGameEntity::AddToArea(area, point, height, layer)) {
        RemoveAndDelete();
        return false;
    }
    if (m_flags & kFlagToward) {
        EmitToward();
        return true;
    }
    // Outside engine mode 3 the size given to the constructor is replaced by 10 by 10.
    if (g_nEngineMode != 3) m_nWidth = m_nHeight = 10;
    // A cloud of no size still makes its particles at the point.
    const int32_t w = std::max<int32_t>(m_nWidth, 1), h = std::max<int32_t>(m_nHeight, 1);
    const int32_t x = point.x, y = point.y;
    if (m_flags & kFlagBursts) {
        m_nBursts = 0;
        m_bounds = CRectangle{std::max(x - w / 2 - 8, 0), std::max(y - w / 2 - height - 8, 0), x + w / 2 + 8, y + w / 2 + 8};
    } else {
        // The right and bottom edges are the last pixels inside: x 100 with w 10 spans 95 to 104.
        // The top is raised by the height to take in the start of the fall.
        m_bounds = CRectangle{std::max(x - w / 2, 0), std::max(y - h / 2 - height, 0), x - w / 2 + w - 1, y - h / 2 + h - 1};
    }
    const int32_t left = x - w / 2 + ((m_flags & kFlagBursts) ? 8 : 0);
    for (int k = 1; k < m_nPerBurst; ++k) {
        const int32_t rx = EngineRand() % w, ry = EngineRand() % h;
        // Gravity grows by 10 per particle, so they land at different times. Odd and even ones
        // drift opposite ways, by 4/1024 of a pixel a tick.
        AddFallingParticle(left + rx, StretchedY(y - h / 2 + ry), (k & 1) ? 4 : -4, m_colours[(rx & 1) ? 1 : 0],
                           m_nStartGravity + 10 * (k - 1));
    }
    return true;
}

void CGameParticles::EmitToward() {
    const int32_t x = m_pos.x, y = m_pos.y, tx = m_target.x, ty = m_target.y;
    const int64_t dx = std::abs(int64_t(tx) - x), dy = std::abs(int64_t(ty) - y);
    int code;
    // Splits the directions by slope: dx below about 0.18 of dy counts as vertical, from about
    // 1.69 of dy as horizontal, the rest as diagonal. From (100, 100) to (110, 200), 380 < 700
    // gives code 0, whose fans head down the screen. A target at the same point gives 12.
    if (dx * 38 < dy * 7)
        code = ty < y ? 8 : 0;
    else if (dx * 16 >= dy * 27)
        code = tx < x ? 4 : 12;
    else
        code = ty < y ? (tx < x ? 6 : 10) : (tx < x ? 2 : 14);
    m_bounds = CRectangle{x - 50, y - m_posZ - 50, x + 50, y - m_posZ + 50};
    for (const auto& fan : kFans[code / 2]) {
        int32_t gravity = 50;
        for (int k = 1; k < m_nPerBurst; ++k, gravity += 10) {
            const int32_t px = x - 10 + 2 * (EngineRand() % 10), py = y - 10 + 2 * (EngineRand() % 10);
            // The upward speed of 1000 makes the spray rise first, until gravity has used it up.
            m_particles.emplace_back(px << 10, StretchedY(py) << 10, m_posZ << 10, fan[0], fan[1], 1000, m_colours[0],
                                     uint16_t(0), gravity, uint16_t(1));
        }
    }
}

void CGameParticles::AIUpdate() {
    for (size_t i = 0; i < m_particles.size();) {
        CParticle& p = m_particles[i];
        const int32_t height = p.z >> 10;
        // The lowest band is tested first. At or above the top band a particle keeps the colour it
        // has.
        if (height < m_bands[3]) p.colour = m_colours[4];
        else if (height < m_bands[2]) p.colour = m_colours[3];
        else if (height < m_bands[1]) p.colour = m_colours[2];
        else if (height < m_bands[0]) p.colour = m_colours[1];
        // One random bit decides whether a falling particle turns its sideways drift round, which
        // makes it flutter; a spray keeps its course.
        if (!(m_flags & kFlagToward) && (EngineRand() & 0x4)) {
            p.vx = -p.vx;
            p.vy = (p.vy * 3) >> 2;
        }
        const int32_t vz = p.vz - p.gravity;
        p.z = std::max(p.z + vz, 0);
        if (p.z == 0) {
            // Erasing moves the next particle into slot i and leaves p invalid, so the loop goes
            // on without raising i.
            m_particles.erase(m_particles.begin() + ptrdiff_t(i));
            if (m_particles.empty()) {
                RemoveAndDelete();
                return;
            }
            continue;
        }
        p.x += p.vx;
        p.y += p.vy;
        p.vz = vz;
        ++i;
    }
    // Bursts come after the movement, so new particles make their first move on the next tick.
    if ((m_flags & kFlagBursts) && m_nBursts < m_nBurstLimit) {
        const int* offset = kBurstOffsets[m_nBursts % 8];
        ++m_nBursts;
        for (int k = 1; k < m_nPerBurst; ++k) {
            const int32_t px = m_pos.x + offset[0] + EngineRand() % 10;
            const int32_t py = StretchedY(m_pos.y + offset[1] + EngineRand() % 10);
            AddFallingParticle(px, py, (k & 1) ? 4 : -4, m_colours[0], 50 + 10 * (k - 1));
        }
    }
    // A cloud that never had a particle (a burst of one or none) would otherwise stay for good.
    if (m_particles.empty()) RemoveAndDelete();
}
