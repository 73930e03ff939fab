// Signature of the local payment stand-in's events, built like the
// provider's: HMAC-SHA256 over "time.body", checked in constant time and
// refused when older than the tolerance (so a captured event cannot be replayed later).
import { createHmac, timingSafeEqual } from 'node:crypto';

const TOLERANCIA_S = 300;

export function firmar(cuerpo, secreto, segundos = Math.floor(Date.now() / 1000)) {
  const v1 = createHmac('sha256', secreto).update(`${segundos}.${cuerpo}`).digest('hex');
  return `t=${segundos},v1=${v1}`;
}

export function firmaValida(cuerpo, cabecera, secreto, segundos = Math.floor(Date.now() / 1000)) {
  if (typeof cabecera !== 'string') return false;
  const partes = new Map(cabecera.split(',').map((p) => p.split('=', 2)).filter((p) => p.length === 2));
  const t = Number(partes.get('t'));
  const v1 = partes.get('v1') ?? '';
  if (!Number.isInteger(t) || Math.abs(segundos - t) > TOLERANCIA_S || !/^[0-9a-f]{64}$/.test(v1)) return false;
  const esperada = createHmac('sha256', secreto).update(`${t}.${cuerpo}`).digest();
  return timingSafeEqual(esperada, Buffer.from(v1, 'hex'));
}
