// Toned drawing: the drawn colour moves towards its grey value tinted by the tone's colour, by the
// tone's fourth value (0 keeps the colour, 1 is fully toned: greyscale, sepia).
uniform sampler2D uTex;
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
    vec4 c = texture2D(uTex, vTc);
    c *= vColor;
    float grey = dot(c.rgb, vec3(0.299, 0.587, 0.114));
    vec3 toned = mix(c.rgb, clamp(grey * uColorTone.rgb, 0.0, 1.0), uColorTone.a);
    gl_FragColor = vec4(Correct(toned), c.a);
}
