// Tiles without seams: tiles sit on a 64-texel grid of their page, and filtered sampling stays half
// a texel inside the tile under the fragment so that no neighbouring tile bleeds in. Toned like
// fpTone.
uniform sampler2D uTex;
uniform vec2 uTcScale;
uniform vec4 uColorTone;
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
    vec2 texel = vTc / uTcScale;
    vec2 tile = floor(texel / 64.0) * 64.0;
    vec2 inside = clamp(texel - tile, vec2(0.5), vec2(63.5));
    vec4 c = texture2D(uTex, (tile + inside) * uTcScale) * vColor;
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 toned = mix(c.rgb, clamp(grey * uColorTone.rgb, 0.0, 1.0), uColorTone.a);
    gl_FragColor = vec4(Correct(toned), c.a);
}
