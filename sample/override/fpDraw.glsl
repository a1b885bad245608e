// Plain drawing: texel times vertex colour. Slots with a separate alpha texture (video frames) are
// drawn by the video programs.
uniform sampler2D uTex;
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
    gl_FragColor = vec4(Correct(c.rgb), c.a);
}
