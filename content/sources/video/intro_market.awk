# Opening and market video: our sprout walks into the fruit market and says hello.
function motion(t, p,   walk) {
    p["SUN_TURN"] = num(t * 6)
    p["CLOUD1_X"] = num(160 + t * 14)
    p["CLOUD2_X"] = num(560 - t * 9)
    p["CLOUD3_X"] = num(380 + t * 20)
    p["BIRD1_X"] = num(1000 - t * 95)
    p["BIRD1_Y"] = num(120 + 10 * wave(t, 3, 0))
    p["BIRD2_X"] = num(1060 - t * 90)
    p["BIRD2_Y"] = num(160 + 8 * wave(t, 2.6, 0.3))
    p["BIRD_FLAP"] = num(0.6 + 0.4 * wave(t, 0.5, 0))
    p["BIRD_FLAP2"] = num(0.6 + 0.4 * wave(t, 0.45, 0.5))
    p["BUNTING_Y"] = num(2 * wave(t, 3, 0))
    p["APPLE_HOP"] = num(240 - 14 * abs(wave(t, 1.6, 0)))
    p["ORANGE_HOP"] = num(238 - 14 * abs(wave(t, 1.6, 0.25)))
    p["MELON_HOP"] = num(244 - 10 * abs(wave(t, 1.6, 0.5)))
    p["GRAPES_HOP"] = num(228 - 12 * abs(wave(t, 1.6, 0.75)))
    # Walks in from the left for five seconds, then bounces happily in the middle.
    walk = ramp(t, 0.3, 5)
    p["SPROUT_X"] = num(lerp(-90, 480, walk))
    if (t < 5) {
        p["SPROUT_Y"] = num(500 - 10 * abs(wave(t, 0.8, 0)))
        p["SPROUT_TILT"] = num(5 * wave(t, 0.8, 0.25))
    } else {
        p["SPROUT_Y"] = num(500 - 22 * abs(wave(t - 5, 1.2, 0)))
        p["SPROUT_TILT"] = num(4 * wave(t - 5, 2.4, 0))
    }
}
