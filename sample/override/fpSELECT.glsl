// A highlighted sprite with its selection outline: a texel that is clear itself but touches a
// covered neighbour (left, right, above, below) takes the selection colour; the sprite's own
// texels are drawn as they are (times the vertex colour).
uniform sampler2D uTex;
uniform vec2 uTcScale;
uniform vec4 uSelectionColor;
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
    vec2 dx = vec2(uTcScale.x, 0.0);
    vec2 dy = vec2(0.0, uTcScale.y);
    float around = max(max(texture2D(uTex, vTc - dx).a, texture2D(uTex, vTc + dx).a),
                       max(texture2D(uTex, vTc - dy).a, texture2D(uTex, vTc + dy).a));
    vec4 c = texture2D(uTex, vTc) * vColor;
    float edge = uSelectionColor.a * vColor.a * around * (1.0 - c.a);
    float alpha = c.a + edge;
    vec3 rgb = alpha > 0.0 ? (c.rgb * c.a + uSelectionColor.rgb * edge) / alpha : vec3(0.0);
    gl_FragColor = vec4(Correct(rgb), alpha);
}
