// Video frames: one one-channel texture holds the luma plane in its upper two thirds, the U plane
// below it on the left and the V plane beside it (each half size). BT.601 studio range to RGB.
// A movie with an alpha channel has it in the slot's alpha texture on unit 1; without one the
// empty unit reads as opaque.
uniform sampler2D uTex;
uniform sampler2D uTex2;
uniform float uBrightness;
uniform float uGamma;

varying vec2 vTc;
varying vec4 vColor;

vec3 Correct(vec3 c)
{
    // Built in only while the gamma is not 1 (the engine defines it then).
#ifdef GAMMA_CORRECTION
    c = pow(c, vec3(1.0 / uGamma));
#endif
    return c + vec3(uBrightness);
}

void main()
{
    vec2 chroma = vec2(vTc.x * 0.5, 2.0 / 3.0 + vTc.y * 0.5);
    float y = texture2D(uTex, vTc).r;
    float u = texture2D(uTex, chroma).r - 0.5;
    float v = texture2D(uTex, chroma + vec2(0.5, 0.0)).r - 0.5;
    float l = 1.164 * (y - 16.0 / 255.0);
    vec3 rgb = clamp(vec3(l + 1.596 * v, l - 0.813 * v - 0.391 * u, l + 2.018 * u), 0.0, 1.0);
    vec4 c = vec4(rgb, texture2D(uTex2, vTc).a) * vColor;
    gl_FragColor = vec4(Correct(c.rgb), c.a);
}
