// Video frames in grey: the luma plane alone (see fpYUV for the layout).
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
    float l = clamp(1.164 * (texture2D(uTex, vTc).r - 16.0 / 255.0), 0.0, 1.0);
    vec4 c = vec4(vec3(l), texture2D(uTex2, vTc).a) * vColor;
    gl_FragColor = vec4(Correct(c.rgb), c.a);
}
