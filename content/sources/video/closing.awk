# Closing celebration: a happy star, fireworks, balloons, confetti and two jumping sprouts.
function burst(p, key, t, start, period,   phase) {
    phase = cycle(t - start, period, 0)
    if (t < start) phase = 0
    p[key] = num(lerp(0.3, 1.6, phase))
    p[key "_OPACITY"] = num(t < start ? 0 : 1 - smooth(phase))
}
function motion(t, p) {
    p["STAR_SCALE"] = num(lerp(0.2, 1, ramp(t, 0, 0.8)) * (1 + 0.05 * wave(t, 1.2, 0)))
    p["STAR_TILT"] = num(6 * wave(t, 2.4, 0))
    p["TWINKLE1"] = num(0.5 + 0.5 * wave(t, 1.4, 0))
    p["TWINKLE2"] = num(0.5 + 0.5 * wave(t, 1.4, 0.5))
    # Balloons float up from below the grass and leave at the top.
    p["BALLOON1_Y"] = num(640 - 820 * cycle(t, 9, 0.1))
    p["BALLOON2_Y"] = num(640 - 820 * cycle(t, 10, 0.6))
    p["BALLOON3_Y"] = num(640 - 820 * cycle(t, 8.5, 0.35))
    p["BALLOON4_Y"] = num(640 - 820 * cycle(t, 9.5, 0.8))
    p["BALLOON5_Y"] = num(640 - 820 * cycle(t, 11, 0.55))
    burst(p, "BURST1", t, 0.6, 1.8)
    burst(p, "BURST2", t, 1.2, 2.1)
    burst(p, "BURST3", t, 1.8, 1.9)
    burst(p, "BURST4", t, 2.4, 2.3)
    p["SPROUT1_Y"] = num(492 - 40 * abs(wave(t, 1.4, 0)))
    p["SPROUT2_Y"] = num(492 - 40 * abs(wave(t, 1.4, 0.25)))
    # Two sheets of confetti fall one after another, each from above the top edge.
    p["CONFETTI1_Y"] = num(-160 + 720 * cycle(t, 6, 0))
    p["CONFETTI2_Y"] = num(-160 + 720 * cycle(t, 6, 0.5))
}
