#pragma once

#include "animation/creature_animation.h"
#include "media/image/cell_image.h"

namespace test {

// The engine generator's draws, computed from its definition, for the tests to foresee.
class Lcg {
public:
    explicit Lcg(uint32_t seed) : m_state(seed) {}
    int Next() {
        m_state = m_state * 214013u + 2531011u;
        return int((m_state >> 16) & 0x7FFF);
    }

private:
    uint32_t m_state;
};

// A type that keeps every answer of the base.
class PlainAnimation : public CCreatureAnimation {
public:
    explicit PlainAnimation(uint16_t id = 0x7F3D) { m_nAnimationId = id; }
};

// A type of one body image that answers through the shared bodies, with a section of its own in
// its description.
class BodyAnimation : public CCreatureAnimation {
public:
    explicit BodyAnimation(uint16_t id = 0x7F3D) { m_nAnimationId = id; }

    int32_t GetFrameExtent(CRectangle& rect, CPosition& centre, int32_t) override {
        return GetFrameExtentOf(m_body, rect, centre);
    }
    bool IsFirstFrame() override { return IsFirstFrameOf(m_body); }
    bool IsLastFrame() override { return IsLastFrameOf(m_body); }
    bool IsFrameInSequence() override { return IsFrameInSequenceOf(m_body); }
    void NextFrame() override { NextFrameOf(m_body); }
    void PreviousFrame() override { PreviousFrameOf(m_body); }
    void GetPartResRef(CTextString& name, int32_t part) override { GetPartResRefOf(m_prefix, name, part); }
    bool GetCurrentResRefs(CTextString& a, CTextString& b, CTextString& c, CTextString& d) override {
        return GetCurrentResRefsOf(m_body, a, b, c, d);
    }
    bool GetSequenceAndFrame(int32_t& cycle, int32_t& frame) override {
        return GetSequenceAndFrameOf(m_body, cycle, frame);
    }
    void GetWalkSound(CResourceName& name, int32_t terrain) override {
        GetWalkSoundOf(name, terrain, kStandardWalkSounds);
    }
    void WriteIniDescription(std::unique_ptr<char[]>& text, size_t& length) override {
        CCreatureAnimation::WriteIniDescription(text, length);
        CTextString lines;
        lines.Format("resref=%s\n", m_prefix.c_str());
        AppendIniSection(text, length, "body", lines);
    }

    CCellImage m_body;
    CTextString m_prefix = "TBOD";
};

}  // namespace test
