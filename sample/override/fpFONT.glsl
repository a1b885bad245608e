// Glyphs: the one-channel sheet holds coverage; the text colour comes from the vertex.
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
    float coverage = texture2D(uTex, vTc).r;
    gl_FragColor = vec4(Correct(vColor.rgb), vColor.a * coverage);
}
