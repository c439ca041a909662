"""The six sounds, synthesized: 8-bit unsigned mono at 11025 samples per second.

Only +, -, *, / on floats, our own sine and our own noise, so the bytes never differ."""
from paint import PI, Rng, sin

RATE = 11025.0


def _finish(sig, peak=0.86, fade_in=24, fade_out=160):
    """Fades both ends to silence, scales to a safe peak and turns floats into bytes."""
    n = len(sig)
    for i in range(min(fade_in, n)):
        sig[i] *= i / fade_in
    for i in range(min(fade_out, n)):
        k = i / fade_out
        sig[n - 1 - i] *= k * k
    top = max(abs(v) for v in sig) or 1.0
    out = []
    for v in sig:
        q = int(128.0 + v / top * peak * 127.0 + 0.5)  # the sum is positive: int() rounds
        out.append(min(255, max(1, q)))
    out[0] = out[-1] = 128
    return out


class Osc:
    """A sine oscillator whose frequency may change every sample (phase kept in [0, 2pi))."""

    def __init__(self):
        self.phase = 0.0

    def step(self, freq):
        v = sin(self.phase)
        self.phase += 2 * PI * freq / RATE
        if self.phase >= 2 * PI:
            self.phase -= 2 * PI
        return v


def _decay(rate_per_second):
    """The per-sample factor of an exponential decay (1 - x, good to first order)."""
    return 1.0 - rate_per_second / RATE


def plip(n=2114):
    """A drop fills a flask: a bright liquid "plip", a pitch rising fast, and a tiny echo."""
    sig = []
    a, b, c = Osc(), Osc(), Osc()
    env, env2 = 1.0, 0.35
    echo = int(0.085 * RATE)
    for i in range(n):
        t = i / RATE
        f = 620.0 + 1500.0 * (t / 0.045 if t < 0.045 else 1.0) + 180.0 * t
        v = env * (a.step(f) + 0.25 * b.step(2 * f))
        if i >= echo:
            # The echo swells in over 3 ms so that it does not click.
            swell = min(1.0, (i - echo) / 33.0)
            v += swell * env2 * c.step(2300.0 + 900.0 * t)
            env2 *= _decay(40.0)
        env *= _decay(24.0)
        sig.append(v)
    return _finish(sig, fade_in=12)


def fizz(n=2133):
    """A drop spoils a flask: a dull fizz, low-passed crackling noise over a sagging hum."""
    rng = Rng(11)
    sig = []
    lp1 = lp2 = 0.0
    hum = Osc()
    env = 1.0
    for i in range(n):
        t = i / RATE
        noise = rng.uniform() * 2 - 1
        if rng.uniform() < 0.04:
            noise *= 3.0  # crackle
        lp1 += 0.34 * (noise - lp1)
        lp2 += 0.34 * (lp1 - lp2)
        rise = t / 0.02 if t < 0.02 else 1.0
        v = rise * env * (1.5 * lp2 + 0.18 * hum.step(170.0 - 220.0 * t))
        env *= _decay(9.0)
        sig.append(v)
    return _finish(sig, peak=0.8, fade_in=40)


def thud(n=2950):
    """A tile lands: a soft low knock with a faint glassy ring."""
    sig = []
    low, mid, g1, g2 = Osc(), Osc(), Osc(), Osc()
    e_low, e_glass = 1.0, 0.45
    for i in range(n):
        t = i / RATE
        rise = t / 0.006 if t < 0.006 else 1.0
        v = rise * (e_low * (low.step(150.0 - 60.0 * t) + 0.3 * mid.step(310.0 - 100.0 * t))
                    + e_glass * (0.6 * g1.step(1480.0) + 0.4 * g2.step(2210.0)))
        e_low *= _decay(30.0)
        e_glass *= _decay(22.0)
        sig.append(v)
    return _finish(sig, peak=0.78, fade_in=40)


def burst(n=5469):
    """A blast: a noise burst whose brightness falls away, over a low rumble."""
    rng = Rng(13)
    sig = []
    lp = lp2 = 0.0
    rumble, rumble2 = Osc(), Osc()
    env = 1.0
    for i in range(n):
        t = i / RATE
        noise = rng.uniform() * 2 - 1
        cut = 0.75 * (1.0 - t / 0.5) + 0.06
        lp += cut * (noise - lp)
        lp2 += cut * (lp - lp2)
        rise = t / 0.004 if t < 0.004 else 1.0
        v = rise * env * (1.3 * lp2 + 0.6 * rumble.step(70.0 - 30.0 * t)
                          + 0.3 * rumble2.step(46.0))
        env *= _decay(6.5)
        sig.append(v)
    return _finish(sig, peak=0.9, fade_in=30, fade_out=400)


def chime(n=4022):
    """A gold coin: two bright bell notes, the second a fourth higher."""
    sig = []
    notes = [(0.0, 1318.5), (0.075, 1760.0)]
    oscs = [(Osc(), Osc(), Osc()) for _ in notes]
    envs = [1.0 for _ in notes]
    for i in range(n):
        v = 0.0
        for k, (start, f) in enumerate(notes):
            begin = int(start * RATE)
            if i >= begin:
                a, b, c = oscs[k]
                strike = min(1.0, (i - begin) / 22.0)  # a 2 ms strike, no click
                v += strike * envs[k] * (a.step(f) + 0.35 * b.step(2 * f)
                                         + 0.1 * c.step(2.76 * f * 0.8))
                envs[k] *= _decay(9.0 if k == 1 else 30.0)
        sig.append(v)
    return _finish(sig, peak=0.82, fade_in=10, fade_out=300)


def swish(n=1445):
    """The monkey swaps two stacks: a short swish of noise sweeping up and back."""
    rng = Rng(15)
    sig = []
    lp = bp = 0.0
    for i in range(n):
        t = i / n
        noise = rng.uniform() * 2 - 1
        # A resonant band that sweeps from low to high through the swish (kept well below a
        # sixth of the sample rate, where this filter stays stable).
        f = 450.0 + 1300.0 * t
        k = 2 * sin(PI * f / RATE)
        hp = noise - lp - 1.1 * bp
        bp += k * hp
        lp += k * bp
        env = sin(PI * t)
        env *= env
        sig.append(env * bp)
    return _finish(sig, peak=0.7, fade_in=20, fade_out=60)


SOUNDS = [(10, plip, 18), (11, fizz, 18), (12, thud, 18), (13, burst, 16), (14, chime, 18),
          (15, swish, 18)]
