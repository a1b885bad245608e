// Glyphs: the one-channel sheet holds coverage; the text colour comes from the vertex.
uniform sampler2D uTex;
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
    float coverage = texture2D(uTex, vTc).r;
    gl_FragColor = vec4(Correct(vColor.rgb), vColor.a * coverage);
}
