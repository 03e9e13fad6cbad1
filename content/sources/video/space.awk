# Space: the sprout's rocket flies across a sky of twinkling stars and floating planets.
function motion(t, p,   flight) {
    p["TWINKLE1"] = num(0.55 + 0.45 * wave(t, 1.6, 0))
    p["TWINKLE2"] = num(0.55 + 0.45 * wave(t, 1.9, 0.33))
    p["TWINKLE3"] = num(0.55 + 0.45 * wave(t, 2.3, 0.66))
    p["PLANET1_Y"] = num(150 + 10 * wave(t, 6, 0))
    p["PLANET2_Y"] = num(400 + 8 * wave(t, 5, 0.4))
    p["PLANET3_Y"] = num(90 + 6 * wave(t, 4, 0.2))
    p["MOON_Y"] = num(230 + 7 * wave(t, 4.5, 0.7))
    # The rocket climbs from the lower left and curves up to the upper right.
    flight = ramp(t, 0.2, 9.5)
    p["ROCKET_X"] = num(lerp(-80, 1040, flight))
    p["ROCKET_Y"] = num(lerp(520, 140, flight) - 90 * sin(pi() * flight) + 6 * wave(t, 0.7, 0))
    p["ROCKET_TURN"] = num(lerp(50, 75, flight))
    p["FLAME"] = num(1 + 0.2 * wave(t, 0.25, 0))
    # A shooting star crosses the upper sky once, between 5 and 6.5 seconds.
    p["SHOOTING_X"] = num(lerp(150, 560, ramp(t, 5, 6.5)))
    p["SHOOTING_Y"] = num(lerp(30, 210, ramp(t, 5, 6.5)))
    p["SHOOTING_OPACITY"] = num(ramp(t, 5, 5.3) * (1 - ramp(t, 6.2, 6.5)))
}
