// Plain drawing: texel times vertex colour. A slot's separate alpha texture sits on unit 1; with
// none there, the empty unit reads as opaque.
uniform sampler2D uTex;
uniform sampler2D uTex2;
uniform float uBrightness;
uniform float uGamma;

varying vec2 vTc;
varying vec4 vColor;

vec3 Correct(vec3 c)
{
    if (uGamma != 1.0)
        c = pow(c, vec3(1.0 / uGamma));
    return c + vec3(uBrightness);
}

void main()
{
    vec4 c = texture2D(uTex, vTc);
    c.a *= texture2D(uTex2, vTc).a;
    c *= vColor;
    gl_FragColor = vec4(Correct(c.rgb), c.a);
}
