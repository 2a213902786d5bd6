export default {
  speedtest: {
    eyebrow: "Rendimiento",
    title: "Test de velocidad",
    description:
      "Mide la velocidad de descarga y subida, la latencia y las retransmisiones con el servidor de Measurement Lab más cercano.",
    download: "Descarga",
    upload: "Subida",
    start: "Iniciar test de velocidad",
    cancel: "Cancelar",
    again: "Volver a probar",
    phase: {
      discovering: "Buscando el servidor más cercano…",
      download: "Midiendo la descarga…",
      upload: "Midiendo la subida…",
    },
    failed: "El test de velocidad falló",
    latency: "Latencia",
    retransmission: "Retransmisión",
    compareTitle: "frente a la mediana de M-Lab · {{days}} días · {{updated}}",
    region: "Región de comparación",
    disclosure:
      "Se ejecuta en Measurement Lab, una plataforma de investigación de interés público. Los resultados — incluida la dirección IP desde la que te conectas — se publican en el conjunto de datos abierto de M-Lab.",
    serverSuffix: " Servidor: {{server}}.",
    errors: {
      locateFailed: "No se pudo contactar con el servicio de localización de M-Lab. Comprueba la conexión e inténtalo de nuevo.",
      noMeasurements: "La prueba terminó sin producir mediciones — puede que haya fallado la conexión con los servidores de medición.",
    },
    compare: {
      median: "mediana {{value}} Mbps",
      medianUnknown: "mediana —",
      above: "{{ratio}}× la mediana",
      below: "{{percent}} % de la mediana",
    },
  },
};
