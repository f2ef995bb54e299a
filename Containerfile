# The container image that docs/batch/kubernetes-indexed-job.yaml runs: Debian 12 slim with the
# imageproc-cli package and nothing else of imageproc's (no Qt), run as the unprivileged user
# imageproc (uid and gid 10001), in /data, with imageproc-cli as its entry point. Build it from
# the folder that holds the package dpkg-buildpackage made (the parent of the source tree), with
# podman, buildah or docker, then push it to your registry:
#   podman build -f imageproc/Containerfile --build-arg DEB=imageproc-cli_1.1.0_amd64.deb \
#     -t imageproc-cli:1.1.0 .
# Without a registry, docs/batch/build-image.sh makes the same image from Debian's archive.
FROM debian:12-slim
ARG DEB
COPY ${DEB} /tmp/
# apt-get installs the package with the libraries it depends on, and the lists go again.
RUN apt-get update \
  && apt-get install -y --no-install-recommends "/tmp/${DEB}" \
  && rm -rf /var/lib/apt/lists/* "/tmp/${DEB}" \
  && useradd --uid 10001 --user-group --home-dir /data --no-create-home \
       --shell /usr/sbin/nologin imageproc \
  && install -d -o 10001 -g 10001 /data
# Numeric, so that a pod's runAsNonRoot can tell that it is not root.
USER 10001:10001
WORKDIR /data
ENTRYPOINT ["imageproc-cli"]
CMD ["--help"]
